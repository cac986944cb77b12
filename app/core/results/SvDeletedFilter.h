#ifndef SV_DELETEDFILTER_H
#define SV_DELETEDFILTER_H

/* Judges each deleted record an analysis carves before it is accepted:
 * implausible records and records that repeat one already accepted are
 * dropped. The filter learns the accepted records (existing ones and
 * deleted ones that passed) as the analysis reports them and keeps them
 * in hash indexes over the compared fields, so a judgement costs about
 * the same however many records were accepted before it.
 *
 * Every comparison is exact: numbers are not normalised here and two ways
 * of writing one number are two numbers. */

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SvExport.h"
#include "results/SvRecords.h"

class SV_API SvDeletedFilter {
public:
    SvDeletedFilter();

    /* The earliest plausible call: 2008-09-01 00:00:00 local time. */
    static QDateTime earliestCallDate();

    /* Judgements of one deleted record: true to accept it. */
    bool acceptCall(const SvCallRecord &call) const;
    bool acceptContact(const SvContactRecord &contact) const;
    /* Text messages and WhatsApp alike; only the first message is judged. */
    bool acceptConversation(const SvConversationRecord &conversation) const;

    /* Learning accepted records. A conversation that grows can be learnt
     * by a record of its new messages only. */
    void learnCall(const SvCallRecord &call);
    void learnContact(const SvContactRecord &contact);
    void learnMessages(const SvConversationRecord &conversation);

    /* Forgets everything learnt (and takes the earliest call date in the
     * time zone of now). */
    void clear();

private:
    struct CallKey {
        QString number;
        qint64 date;
        int flags;
        uint64_t duration;
        bool operator==(const CallKey &) const = default;
    };
    struct MessageKey {
        QString content;
        qint64 date;
        bool isSend;
        bool operator==(const MessageKey &) const = default;
    };
    /* Contacts are found by name and entry count, and where the judged
     * record has phone numbers or e-mails, by one of its values at one of
     * the positions where the judged record has an entry of its kind. */
    struct ShapeKey {
        QString name;
        size_t count;
        bool operator==(const ShapeKey &) const = default;
    };
    struct EntryKey {
        QString name;
        size_t count;
        size_t position;
        QString value;
        bool operator==(const EntryKey &) const = default;
    };
    struct Hash {
        size_t operator()(const CallKey &k) const;
        size_t operator()(const MessageKey &k) const;
        size_t operator()(const ShapeKey &k) const;
        size_t operator()(const EntryKey &k) const;
    };
    using Addresses = std::vector<std::optional<QString>>;

    bool contactMatches(const Addresses &learnt, const SvContactRecord &judged) const;

    /* earliestCallDate() in UTC, compared without a time zone lookup. */
    QDateTime earliest_;
    std::unordered_set<CallKey, Hash> calls_;
    std::unordered_set<MessageKey, Hash> messages_;
    std::unordered_map<ShapeKey, size_t, Hash> contactShapes_;
    std::unordered_map<EntryKey, std::vector<uint32_t>, Hash> contactsByEntry_;
    std::vector<Addresses> contacts_; /* the learnt contacts' entries */
};

#endif
