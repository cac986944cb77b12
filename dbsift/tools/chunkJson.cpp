#include "chunkJson.h"

#include <cstdio>

namespace dbsift {
namespace {

// Length of the valid UTF-8 sequence at p (0 when invalid).
size_t utf8Length(const unsigned char *p, size_t left) {
    unsigned char c = p[0];
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string optionalString(const std::optional<std::string> &text) { return text ? jsonString(*text) : "null"; }

std::string optionalDate(const std::optional<Date> &date) {
    return date ? std::to_string(date->time_since_epoch().count()) : "null";
}

std::string stringArray(const std::vector<std::string> &texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + jsonString(texts[i]);
    return out + "]";
}

std::string optionalInt(const std::optional<int> &value) { return value ? std::to_string(*value) : "null"; }

}  // namespace

std::string jsonString(const std::string &text) {
    std::string out = "\"";
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = bytes[i];
        size_t n = utf8Length(bytes + i, text.size() - i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out + "\"";
}

std::string chunkJson(int analysisType, const Chunk &chunk) {
    std::string out = "{";
    const std::string deleted = chunk.isDeleted ? "true" : "false";
    if (const auto *contact = dynamic_cast<const ContactChunk *>(&chunk)) {
        out += "\"type\":\"contact\",\"isDeleted\":" + deleted + ",\"contactID\":" + std::to_string(contact->contactID) +
               ",\"name\":" + optionalString(contact->name) + ",\"addressInfo\":[";
        for (size_t i = 0; i < contact->addressInfo.size(); ++i) {
            const auto &entry = contact->addressInfo[i];
            out += std::string(i ? "," : "") + "{\"address\":" + jsonString(entry.address) +
                   ",\"type\":" + std::to_string(entry.type) + "}";
        }
        out += "]";
    } else if (const auto *call = dynamic_cast<const callChunk *>(&chunk)) {
        out += "\"type\":\"call\",\"isDeleted\":" + deleted + ",\"names\":" + stringArray(call->names) +
               ",\"number\":" + optionalString(call->number) + ",\"date\":" + optionalDate(call->date) +
               ",\"callFlags\":" + std::to_string(call->callFlags) + ",\"duration\":" + std::to_string(call->duration);
    } else if (const auto *conversation = dynamic_cast<const MessageChunk *>(&chunk)) {
        out += std::string("\"type\":\"") + (analysisType == kAnalysisWhatsapp ? "whatsapp" : "message") +
               "\",\"isDeleted\":" + deleted + ",\"title\":" + optionalString(conversation->title) +
               ",\"sessionID\":" + std::to_string(conversation->sessionID) +
               ",\"names\":" + stringArray(conversation->names) + ",\"numbers\":" + stringArray(conversation->numbers) +
               ",\"contexts\":[";
        for (size_t i = 0; i < conversation->contexts.size(); ++i) {
            const auto &message = conversation->contexts[i];
            out += std::string(i ? "," : "") + "{\"datetime\":" + optionalDate(message.datetime) +
                   ",\"direction\":" + optionalInt(message.directionType) +
                   ",\"contextType\":" + optionalInt(message.contextType) +
                   ",\"context\":" + optionalString(message.context) + "}";
        }
        out += "]";
    } else {
        out += "\"type\":\"unknown\",\"isDeleted\":" + deleted;
    }
    return out + "}";
}

}  // namespace dbsift
