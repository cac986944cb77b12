#ifndef SV_RECORDS_H
#define SV_RECORDS_H

/* The parts of the analyses' records that the filter and the record
 * processors read, in the application's own types. The scan fills them
 * from the analysis records (scan/SvChunkRecords); nothing here knows the
 * analysis library. Missing values are empty optionals; numbers that the
 * analysis reports as missing are -1. */

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

/* Kinds of contact entry. */
enum SvContactEntryType { SvEntryPhone = 0, SvEntryEmail = 1 };

struct SvContactEntry {
    int type = -1; /* SvContactEntryType, other values other kinds */
    std::optional<QString> address;
};

struct SvContactRecord {
    bool isDeleted = false;
    std::optional<QString> name;
    std::vector<SvContactEntry> entries;
};

struct SvCallRecord {
    bool isDeleted = false;
    QStringList names;
    std::optional<QString> number;
    std::optional<QDateTime> date;
    int callFlags = -1;      /* 0 incoming, 1 outgoing, 2 missed, -1 other */
    uint64_t durationMs = 0; /* milliseconds */
};

/* Message directions. */
enum SvMessageDirection { SvDirectionReceived = 0, SvDirectionSent = 1, SvDirectionQueued = 2 };

struct SvMessageRecord {
    std::optional<QDateTime> date;
    std::optional<QString> content;
    int contentType = -1; /* 0 plain text, other values other content */
    int direction = -1;   /* SvMessageDirection, other values unknown */

    /* Sent or queued by this phone. */
    bool isSend() const { return direction == SvDirectionSent || direction == SvDirectionQueued; }
};

struct SvConversationRecord {
    bool isDeleted = false;
    std::optional<QString> title;
    QStringList names;
    QStringList numbers;
    /* The conversation's messages from index firstMessage on: a record
     * read again after it grew may hold only the messages added since. */
    std::vector<SvMessageRecord> messages;
    size_t firstMessage = 0;
};

#endif
