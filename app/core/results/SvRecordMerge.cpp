/*
 * Turns analysis records into result items and hands each to the delivery callback. `known_` maps
 * a record's identity to one item and a shown flag, so repeated reports of a conversation or
 * contact update the same item instead of making a new one. Deleted contacts are cleaned, checked
 * against the delivered contacts held in `ContactIndex`, and stripped of values that live contacts
 * of the same name already hold. Calls are delivered on every report. Text conversations are
 * delivered on their first report; WhatsApp conversations on the first report holding a message
 * with text. `reset` forgets all of it.
 */
#include "results/SvRecordMerge.h"

#include <algorithm>

#include "results/SvResultTypes.h"

namespace {

// Removed from each piece of a deleted contact's phone numbers before pieces are compared.
const QChar kNoBreakSpace(0x00A0);

// Overwrites the first match with the last element and pops, so only one occurrence goes and the
// order of the rest is not kept.
void removeFrom(std::vector<const ContactInfo *> &list, const ContactInfo *item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

/* Every value of a is among the values of b. */
bool allAmong(const QStringList &a, const QStringList &b)
{
    // An empty `a` passes, and a value repeated in `a` needs only one copy in `b`.
    return std::all_of(a.begin(), a.end(), [&](const QString &value) { return b.contains(value); });
}

// A missing date or content leaves the new message's default value in place.
MessageInfoPtr messageOf(const SvMessageRecord &record)
{
    auto message = std::make_shared<MessageInfo>();
    if (record.date)
        message->setDate(*record.date);
    if (record.content)
        message->setContent(*record.content);
    message->setIsSend(record.isSend());
    return message;
}

/* The shown messages of a record: all the conversation has, or those
 * added since its last report. */
template <class Shown>
void takeMessages(MessagesInfo &item, const SvConversationRecord &conversation, Shown shown)
{
    MessageList messages;
    for (const SvMessageRecord &message : conversation.messages)
        if (shown(message))
            messages.append(messageOf(message));
    // A record starting at message 0 carries the whole conversation and replaces the list, even
    // with an empty one; a later record only appends, and an empty addition is skipped.
    if (conversation.firstMessage == 0)
        item.setMessages(messages);
    else if (!messages.isEmpty())
        item.appendMessages(messages);
}

} // namespace

// Deleted contacts can hold several values joined by this text; the name keeps the first piece,
// and numbers and e-mails are split on it.
const QString SvRecordMerge::kJoinSeparator = QStringLiteral("$& @");

/* The delivered contacts by the fields the deleted ones are compared on:
 * duplicates by name, counts and one value; the live contacts' numbers
 * and e-mails counted by name. Each contact is indexed by a copy of its
 * fields, renewed whenever the merge changes them. */
class SvRecordMerge::ContactIndex {
public:
    // Keyed by the item's address; the items stay alive because `delivered_` holds them until
    // `reset`. Call `update`, not `add`, for an item already indexed, or its old buckets keep
    // stale pointers.
    void add(const ContactInfo &item)
    {
        Entry &entry = entries_[&item];
        entry.name = item.name();
        entry.phones = item.phoneNumber().value_or(QStringList());
        entry.emails = item.email().value_or(QStringList());
        entry.live = !item.isDeleted();
        for (const QString &value : keyValues(entry))
            duplicates_[keyOf(entry, value)].push_back(&item);
        if (entry.live)
            countLive(entry, +1);
    }

    // Removes the item from the buckets and live counts of its stored old copy before re-adding it
    // from its current fields; an item never added is ignored.
    void update(const ContactInfo &item)
    {
        auto found = entries_.find(&item);
        if (found == entries_.end())
            return;
        const Entry &old = found->second;
        for (const QString &value : keyValues(old)) {
            auto bucket = duplicates_.find(keyOf(old, value));
            if (bucket != duplicates_.end())
                removeFrom(bucket->second, &item);
        }
        if (old.live)
            countLive(old, -1);
        entries_.erase(found);
        add(item);
    }

    /* A delivered contact with an equal name and as many phone numbers
     * and e-mails, holding every one of the item's. */
    bool hasDuplicate(const QString &name, const QStringList &phones, const QStringList &emails) const
    {
        // `keyValues` never returns an empty list, so the probe uses its first phone, else its
        // first e-mail, else the empty value. For example, judged phones {A,B} find a delivered
        // {B,A} with the same name and counts through A's bucket, and `allAmong` confirms B.
        Entry probe{name, phones, emails, false};
        QStringList values = keyValues(probe);
        auto bucket = duplicates_.find(keyOf(probe, values.isEmpty() ? QString() : values.front()));
        if (bucket == duplicates_.end())
            return false;
        return std::any_of(bucket->second.begin(), bucket->second.end(), [&](const ContactInfo *other) {
            const Entry &entry = entries_.at(other);
            return allAmong(phones, entry.phones) && allAmong(emails, entry.emails);
        });
    }

    /* Removes from the lists, for every live delivered contact named name,
     * the first entry equal to each of its numbers and e-mails. */
    void subtractLive(const QString &name, QStringList &phones, QStringList &emails) const
    {
        // For example, two live contacts named X both holding P count P twice, so judged phones
        // {P,P,Q} become {Q}.
        auto found = live_.find(name);
        if (found == live_.end())
            return;
        removeCounted(phones, found->second.phones);
        removeCounted(emails, found->second.emails);
    }

    void clear()
    {
        entries_.clear();
        duplicates_.clear();
        live_.clear();
    }

private:
    struct Entry {
        QString name;
        QStringList phones, emails;
        bool live;
    };
    struct Key {
        QString name;
        qsizetype phones, emails;
        QString value;
        bool operator==(const Key &) const = default;
    };
    struct Hash {
        size_t operator()(const Key &k) const { return qHashMulti(0, k.name, k.phones, k.emails, k.value); }
        size_t operator()(const QString &k) const { return qHash(k); }
    };
    using Counts = std::unordered_map<QString, int, Hash>;
    /* How often each value occurs over the live contacts of one name. */
    struct LiveValues {
        Counts phones, emails;
    };

    void countLive(const Entry &entry, int step)
    {
        // `live_[entry.name]` creates the name on demand; values counted to zero or below are
        // erased, and an emptied name is removed, so `live_` holds only names with live values.
        LiveValues &values = live_[entry.name];
        auto count = [step](Counts &counts, const QStringList &list) {
            for (const QString &value : list)
                if ((counts[value] += step) <= 0)
                    counts.erase(value);
        };
        count(values.phones, entry.phones);
        count(values.emails, entry.emails);
        if (values.phones.empty() && values.emails.empty())
            live_.erase(entry.name);
    }

    /* Drops the first n occurrences of each value counted n times. */
    static void removeCounted(QStringList &list, const Counts &counts)
    {
        // `removed` counts how many copies of each value have been dropped: with P counted 1,
        // {P,P} keeps the second P.
        Counts removed;
        QStringList kept;
        for (const QString &value : list) {
            auto count = counts.find(value);
            if (count != counts.end() && removed[value] < count->second)
                removed[value]++;
            else
                kept.append(value);
        }
        list = std::move(kept);
    }

    /* A contact with phone numbers is found by any of them, else one with
     * e-mails by any of those, else by name and counts alone. */
    static QStringList keyValues(const Entry &entry)
    {
        // Duplicates are removed so the contact enters each bucket once; a contact with neither
        // phones nor e-mails is found by the empty value alongside counts 0 and 0.
        QStringList values = !entry.phones.isEmpty() ? entry.phones : entry.emails;
        values.removeDuplicates();
        return values.isEmpty() ? QStringList{QString()} : values;
    }
    static Key keyOf(const Entry &entry, const QString &value)
    {
        return {entry.name, entry.phones.size(), entry.emails.size(), value};
    }

    std::unordered_map<const ContactInfo *, Entry> entries_;
    std::unordered_map<Key, std::vector<const ContactInfo *>, Hash> duplicates_;
    std::unordered_map<QString, LiveValues, Hash> live_;
};

SvRecordMerge::SvRecordMerge(Delivery deliver)
    : deliver_(std::move(deliver)), index_(std::make_unique<ContactIndex>())
{
}

SvRecordMerge::~SvRecordMerge() = default;

// After a reset, a previously seen identity makes a new item and can be delivered again.
void SvRecordMerge::reset()
{
    known_.clear();
    delivered_.clear();
    index_->clear();
}

template <class Item>
SvRecordMerge::Known &SvRecordMerge::find(const Identity &record, bool &isNew, bool deleted)
{
    // The deleted flag is set only when the item is created; later reports of the identity do not
    // change it.
    auto [entry, inserted] = known_.try_emplace(record.get());
    isNew = inserted;
    if (inserted) {
        auto item = std::make_shared<Item>();
        item->setIsDeleted(deleted);
        entry->second.record = record;
        entry->second.item = std::move(item);
    }
    return entry->second;
}

/* ---- Contacts ---- */

void SvRecordMerge::processContacts(const Identity &record, const SvContactRecord &contact)
{
    bool isNew = false;
    // An identity first seen as another kind of record holds an item of that kind, so the cast
    // fails and the report is ignored.
    Known &known = find<ContactInfo>(record, isNew, contact.isDeleted);
    auto item = std::dynamic_pointer_cast<ContactInfo>(known.item);
    if (!item)
        return; /* the identity of another kind of record */

    // Phone numbers and e-mails are replaced only when this report has some, so a report without
    // them keeps the earlier ones.
    item->setName(contact.name.value_or(QStringLiteral("")));
    QStringList phones, emails;
    for (const SvContactEntry &entry : contact.entries) {
        if (!entry.address)
            continue;
        if (entry.type == SvEntryPhone)
            phones.append(*entry.address);
        else if (entry.type == SvEntryEmail)
            emails.append(*entry.address);
    }
    if (!phones.isEmpty())
        item->setPhoneNumber(phones);
    if (!emails.isEmpty())
        item->setEmail(emails);

    // Existing contacts are delivered on their first report. A deleted one not kept on its first
    // report is never delivered, because `keepDeletedContact` rejects any report that is not new.
    bool deliver = contact.isDeleted ? keepDeletedContact(*item, isNew) : isNew;
    if (known.shown) {
        index_->update(*item); /* delivered before: its fields may have changed */
    } else if (deliver) {
        known.shown = true;
        deliverContact(item);
    }
}

/* Cleans a deleted contact and tells whether it is new and adds anything
 * to the contacts delivered so far; leaves it reduced to what it adds. */
bool SvRecordMerge::keepDeletedContact(ContactInfo &item, bool isNew)
{
    item.setName(item.name().split(kJoinSeparator).front());

    QStringList phones;
    for (const QString &number : item.phoneNumber().value_or(QStringList())) {
        // For example, the number "12" joined with "34" and again "12" becomes {12, 34}; e-mails
        // are split the same way but keep their no-break spaces.
        for (QString piece : number.split(kJoinSeparator)) {
            piece.remove(kNoBreakSpace);
            if (!piece.trimmed().isEmpty() && !phones.contains(piece))
                phones.append(piece);
        }
    }
    QStringList emails;
    for (const QString &email : item.email().value_or(QStringList())) {
        for (const QString &piece : email.split(kJoinSeparator))
            if (!piece.trimmed().isEmpty() && !emails.contains(piece))
                emails.append(piece);
    }
    // If cleaning leaves a list empty, the item keeps its uncleaned list; the lists are re-read
    // below so the checks see what the item holds.
    if (!phones.isEmpty())
        item.setPhoneNumber(phones);
    if (!emails.isEmpty())
        item.setEmail(emails);

    phones = item.phoneNumber().value_or(QStringList());
    emails = item.email().value_or(QStringList());
    const QString name = item.name();
    // A contact without a name and without phone numbers is dropped, even when it has e-mails.
    if (name.trimmed().isEmpty() && phones.isEmpty())
        return false;
    if (!isNew || index_->hasDuplicate(name, phones, emails))
        return false;

    // What remains after live values are subtracted is what the contact adds; it is delivered only
    // if some phone number or e-mail survives.
    index_->subtractLive(name, phones, emails);
    item.setPhoneNumber(phones.isEmpty() ? std::nullopt : std::optional<QStringList>(phones));
    item.setEmail(emails.isEmpty() ? std::nullopt : std::optional<QStringList>(emails));
    return !phones.isEmpty() || !emails.isEmpty();
}

void SvRecordMerge::deliverContact(const ContactInfoPtr &item)
{
    // Indexed before the callback runs, so every later deleted contact is compared against this
    // one.
    delivered_.push_back(item);
    index_->add(*item);
    deliver_(SvResultContact, item);
}

/* ---- Calls ---- */

void SvRecordMerge::processCallHistory(const SvCallRecord &call)
{
    // Calls have no identity: each report makes and delivers a new item.
    auto item = std::make_shared<CallHistoryInfo>();
    item->setIsDeleted(call.isDeleted);
    item->setName(call.names.isEmpty() ? QStringLiteral("") : call.names.front());
    if (call.number)
        item->setPhone(*call.number);
    if (call.date)
        item->setDate(*call.date);
    // Integer division truncates before the conversion: 2999 ms gives 2 seconds.
    item->setDuration(double(call.durationMs / 1000));
    item->setType(call.callFlags);
    deliver_(SvResultCall, item);
}

/* ---- Conversations ---- */

void SvRecordMerge::processMessages(const Identity &record, const SvConversationRecord &conversation)
{
    bool isNew = false;
    Known &known = find(record, isNew, conversation.isDeleted);
    auto item = std::dynamic_pointer_cast<MessagesInfo>(known.item);
    if (!item)
        return;

    // The label is the first name, else the first number, else empty.
    item->setToPhoneNumber(!conversation.names.isEmpty()     ? conversation.names.front()
                           : !conversation.numbers.isEmpty() ? conversation.numbers.front()
                                                             : QStringLiteral(""));
    // Only messages of content type 0 are shown.
    takeMessages(*item, conversation, [](const SvMessageRecord &message) { return message.contentType == 0; });

    // A text conversation is delivered on its first report, even with no shown message; later
    // reports only change the delivered item.
    if (isNew) {
        known.shown = true;
        deliver_(SvResultMessages, item);
    }
}

void SvRecordMerge::processWhatsApp(const Identity &record, const SvConversationRecord &conversation)
{
    bool isNew = false;
    Known &known = find(record, isNew, conversation.isDeleted);
    auto item = std::dynamic_pointer_cast<MessagesInfo>(known.item);
    if (!item)
        return;

    // A WhatsApp conversation prefers its title over names and numbers.
    item->setToPhoneNumber(conversation.title            ? *conversation.title
                           : !conversation.names.isEmpty()   ? conversation.names.front()
                           : !conversation.numbers.isEmpty() ? conversation.numbers.front()
                                                             : QStringLiteral(""));
    takeMessages(*item, conversation,
                 [](const SvMessageRecord &message) { return message.content && !message.content->isEmpty(); });
    // Counts every message taken so far, so a conversation whose first reports had no text is
    // delivered when one arrives.
    const bool hasShownMessage = item->messageCount() > 0;

    /* Shown once, from the first report that holds a message with text. */
    if (hasShownMessage && !known.shown) {
        known.shown = true;
        deliver_(SvResultWhatsApp, item);
    }
}
