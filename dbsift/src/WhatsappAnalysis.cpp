// WhatsApp: one conversation per chat of the message store, with group
// members from the same store and display names from wa.db. Existing
// messages only.
#include <cstring>

#include "internal.h"

namespace dbsift {

WhatsappAnalysis::WhatsappAnalysis() {
    type_ = kAnalysisWhatsapp;
    sqlCallback_ = &WhatsappAnalysis::rowCallback;
    calcCount_ = sqlTexts("Whatsapp", "calc");
    dbAnalyse_ = sqlTexts("Whatsapp", "analysis");
    groupAnalyse_ = sqlTexts("Whatsapp", "group");
    nameAnalyse_ = sqlTexts("Whatsapp", "name");
}

void WhatsappAnalysis::reset() {
    link_.clear();
    sqliteAnalysis::reset();
}

void WhatsappAnalysis::setGroupQueries(std::vector<std::string> group, std::vector<std::string> name) {
    groupAnalyse_ = std::move(group);
    nameAnalyse_ = std::move(name);
}

int WhatsappAnalysis::ContextTypeOf(int64_t mediaWaType) {
    switch (mediaWaType) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 6;
    case 9: return 4;
    case 13: return 2;
    default: return -1;
    }
}

void WhatsappAnalysis::forEachPair(const PathList &paths, const std::vector<std::string> &sqls, const char *first,
                                   const char *second, const std::function<void(const char *, const char *)> &take) {
    for (const auto &path : paths) {
        sqlite3 *db = database(path);
        if (!db) continue;
        StatementKeeper statement;
        for (const auto &sql : sqls) {
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, statement.out(), nullptr) == SQLITE_OK && statement.get())
                break;
            statement.release();
        }
        if (!statement.get()) continue;
        int firstColumn = -1, secondColumn = -1;
        for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
            const char *name = sqlite3_column_name(statement.get(), i);
            if (!name) continue;
            if (firstColumn < 0 && std::strcmp(name, first) == 0) firstColumn = i;
            if (secondColumn < 0 && std::strcmp(name, second) == 0) secondColumn = i;
        }
        if (firstColumn < 0 || secondColumn < 0) continue;
        while (sqlite3_step(statement.get()) == SQLITE_ROW) {
            auto a = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), firstColumn));
            auto b = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), secondColumn));
            if (a && b) take(a, b);
        }
    }
}

void WhatsappAnalysis::AnalysisPrepare() {
    group_.clear();
    nameMap_.clear();
    forEachPair(files(), groupAnalyse_, "gjid", "jid",
                [this](const char *gjid, const char *jid) { group_[gjid].emplace_back(jid); });
    forEachPair(extfiles(), nameAnalyse_, "jid", "display_name",
                [this](const char *jid, const char *name) { nameMap_[jid] = name; });
}

int WhatsappAnalysis::rowCallback(void *context, int count, char **values, char **columns) {
    if (!context) return 0;
    auto *self = static_cast<WhatsappAnalysis *>(static_cast<sqliteAnalysis *>(context));
    if (self->isCancelled()) return 1;

    const char *jid = columnValue(count, values, columns, "key_remote_jid");
    if (!jid) return 0;

    MessageChunkPtr chunk;
    if (auto found = self->link_.find(jid); found != self->link_.end()) {
        chunk = found->second;
    } else {
        chunk = std::make_shared<MessageChunk>();
        self->addData(chunk);
        self->link_.emplace(jid, chunk);
        auto addParty = [&](const std::string &party) {
            chunk->numbers.push_back(party);
            if (auto name = self->nameMap_.find(party); name != self->nameMap_.end()) chunk->names.push_back(name->second);
        };
        if (auto members = self->group_.find(jid); members == self->group_.end()) {
            addParty(jid);
        } else {
            for (const auto &member : members->second) addParty(member);
            if (auto title = self->nameMap_.find(jid); title != self->nameMap_.end()) chunk->title = title->second;
        }
    }

    MessageContext message;
    for (int i = 0; i < count; ++i) {
        const char *value = values[i];
        if (!value) continue;
        const char *column = columns[i];
        if (std::strcmp(column, "datetime") == 0) {
            message.datetime = Date(std::chrono::seconds(toInt64(value)));
        } else if (std::strcmp(column, "key_from_me") == 0) {
            message.directionType = std::strcmp(value, "1") == 0 ? kDirectionSent : kDirectionReceived;
        } else if (std::strcmp(column, "media_wa_type") == 0) {
            message.contextType = ContextTypeOf(toInt64(value));
        } else if (std::strcmp(column, "data") == 0) {
            if (auto text = utf8Text(value)) message.context = std::move(text);
        } else if (std::strcmp(column, "media_name") == 0) {
            if (!message.context) message.context = std::string(value);
        }
    }
    chunk->contexts.push_back(std::move(message));
    self->receiveData(chunk);
    return 0;
}

}  // namespace dbsift
