// Text messages: one conversation per thread for the existing messages,
// one per number for the deleted ones. An inner ContactAnalysis over the
// contacts database names the numbers.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "dbsift/country.h"
#include "internal.h"

namespace dbsift {

MessageAnalysis::MessageAnalysis() : contactAnalysis_(std::make_shared<ContactAnalysis>()) {
    type_ = kAnalysisMessages;
    sqlCallback_ = &MessageAnalysis::rowCallback;
    calcCount_ = sqlTexts("Message", "calc");
    dbAnalyse_ = sqlTexts("Message", "analysis");
}

void MessageAnalysis::reset() {
    link_.clear();
    sqliteAnalysis::reset();
}

void MessageAnalysis::setAndroidRomType(int rom) {
    sqliteAnalysis::setAndroidRomType(rom);
    contactAnalysis_->setAndroidRomType(rom);
}

void MessageAnalysis::setAndroidVersion(double version) {
    sqliteAnalysis::setAndroidVersion(version);
    contactAnalysis_->setAndroidVersion(version);
}

int MessageAnalysis::ExplainGenre(int64_t type) {
    switch (type) {
    case 1: return kDirectionReceived;
    case 2: return kDirectionSent;
    case 6: return kDirectionQueued;
    default: return kDirectionOther;
    }
}

void MessageAnalysis::AnalysisPrepare() {
    contactAnalysis_->setOptions(options());  // the same carver for the inner analysis
    contactAnalysis_->parse(extfiles(), nullptr, {});
    while (contactAnalysis_->isAnalysing()) {
        if (isCancelled()) contactAnalysis_->cancelAnalysis();
        contactAnalysis_->waitUntilFinished(std::chrono::milliseconds(300));
    }
}

int MessageAnalysis::rowCallback(void *context, int count, char **values, char **columns) {
    if (!context) return 0;
    auto *self = static_cast<MessageAnalysis *>(static_cast<sqliteAnalysis *>(context));
    if (self->isCancelled()) return 1;

    const char *threadId = columnValue(count, values, columns, "thread_id");
    if (!threadId) return 0;

    MessageChunkPtr chunk;
    if (auto found = self->link_.find(threadId); found != self->link_.end()) {
        chunk = found->second;
    } else {
        chunk = std::make_shared<MessageChunk>();
        chunk->sessionID = toInt64(threadId);
        self->addData(chunk);
        self->link_.emplace(threadId, chunk);
    }

    MessageContext message;
    message.contextType = 0;
    for (int i = 0; i < count; ++i) {
        const char *value = values[i];
        if (!value) continue;
        const char *column = columns[i];
        if (std::strcmp(column, "datetime") == 0) {
            message.datetime = Date(std::chrono::seconds(toInt64(value)));
        } else if (std::strcmp(column, "address") == 0) {
            std::string number = value;
            number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
            CCountryCode::EraseArea(number);
            if (std::find(chunk->numbers.begin(), chunk->numbers.end(), number) == chunk->numbers.end()) {
                // The carver also returns live contacts, so a name can come
                // twice; a conversation lists each name once.
                for (auto &name : self->contactAnalysis_->pairContactNames(number))
                    if (std::find(chunk->names.begin(), chunk->names.end(), name) == chunk->names.end())
                        chunk->names.push_back(std::move(name));
                chunk->numbers.push_back(number);
            }
        } else if (std::strcmp(column, "flags") == 0) {
            message.directionType = ExplainGenre(toInt64(value));
        } else if (std::strcmp(column, "text") == 0) {
            message.context = utf8Text(value);
        }
    }
    chunk->contexts.push_back(std::move(message));
    self->receiveData(chunk);
    return 0;
}

// Files whose schema names the sms table are read by column name; others
// (schema unreadable) by the fixed-column carver. On the 4.x layouts that
// carver reads, the rows it alone recovers are added, so none is lost.
void MessageAnalysis::AnalysisDeletedData() {
    for (const auto &path : files()) {
        if (isCancelled()) return;
        if (!isExistingFile(path)) continue;
        std::vector<DeletedMessage> deleted;
        int returned = 0;  // the total counts every record returned, skipped ones too
        auto carved = carveDeletedMessages(path, carver().tables);
        if (carved.found) {
            returned = static_cast<int>(carved.rows.size());
            for (const CarvedMessageRow &row : carved.rows) {
                DeletedMessage one;
                one.party = row.address;
                if (row.dateMs) one.message.datetime = dateOfMilliseconds(*row.dateMs);
                one.message.directionType = ExplainGenre(row.type.value_or(0));
                one.message.context = row.body;
                deleted.push_back(std::move(one));
            }
        }
        if (!carved.found || androidVersion() < 5) returned += addFixedColumnMessages(path, deleted);
        raiseTotalForCarved(returned);
        for (DeletedMessage &one : deleted) one.message.contextType = 0;
        deliverDeletedMessages(deleted, [](const std::string &address) {
            auto conversation = std::make_shared<MessageChunk>();
            conversation->numbers.push_back(address);
            return conversation;
        });
    }
}

int MessageAnalysis::addFixedColumnMessages(const std::string &path, std::vector<DeletedMessage> &deleted) {
    auto keyOf = [](const DeletedMessage &one) {
        return one.party.value_or("") + '\x1f' + one.message.context.value_or("") + '\x1f' +
               std::to_string(one.message.directionType.value_or(-1));
    };
    std::unordered_set<std::string> known;
    for (const DeletedMessage &one : deleted) known.insert(keyOf(one));
    SmsInfo *records = nullptr;
    int found = 0;
    carver().searchSms(androidVersion(), converterEnumRom(androidRomType()), path.c_str(), &records, &found);
    for (int i = 0; i < found && records; ++i) {
        const SmsInfo &record = records[i];
        // An address or date that is not clean text means the record was read at
        // the wrong place: it is skipped. Only free text is repaired.
        if (!isCleanTextOrNull(record.address) || !isCleanTextOrNull(record.date)) continue;
        DeletedMessage one;
        one.party = utf8Text(record.address);
        one.name = repairedUtf8Text(record.name);
        one.message.datetime = parseLocalDateTime(record.date);
        one.message.directionType = ExplainGenre(record.type);
        one.message.context = repairedUtf8Text(record.body);
        if (known.insert(keyOf(one)).second) deleted.push_back(std::move(one));
    }
    carver().freeSms(records, found);
    return found;
}

}  // namespace dbsift
