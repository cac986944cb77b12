/*
 * Decides which carved deleted records of calls, contacts and two kinds of conversations the
 * analyses keep, and turns delivered records into result items handed to the deliver callback.
 * deletedDataFilter routes each record by analysis type to one accept function, and each of these
 * rejects records that are malformed or repeat something already accepted. receive routes by the
 * same type to a processor. The contact and conversation processors look a record up by address in
 * seen_ through findOrMake, so a record delivered again updates the same item, and that item is
 * handed on at most once. shownContacts_ and shownChats_ remember what went out, so deleted
 * contacts that repeat a shown one are held back.
 */
#include "scan/SvScanRecords.h"

#include <QDateTime>

#include <algorithm>

namespace {

/* Carved contact texts join several values with this. */
const QString kJoinSeparator = QStringLiteral("$& @");
const QChar kNoBreakSpace(0x00A0);

// An absent value gives a null QString instead of failing.
QString text(const std::optional<std::string> &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// Reads the date's tick count as whole seconds since the Unix epoch, the same way earliestCallDate
// builds a Date from seconds. An absent date gives an invalid QDateTime.
QDateTime dateOf(const std::optional<dbsift::Date> &date)
{
    if (!date)
        return {};
    return QDateTime::fromSecsSinceEpoch(date->time_since_epoch().count());
}

/* Sent or queued for sending. */
bool isSend(int direction)
{
    return direction == dbsift::kDirectionSent || direction == dbsift::kDirectionQueued;
}

// Builds one message from context number index of the chunk; an absent date or text becomes an
// invalid date or null text. Callers choose which indices qualify.
MessageInfoPtr messageOf(const dbsift::MessageChunk &record, size_t index)
{
    auto message = std::make_shared<MessageInfo>();
    message->setDate(dateOf(record.datetime(index)));
    message->setContent(text(record.msgContext(index)));
    message->setIsSend(isSend(record.msgDirectionType(index)));
    return message;
}

/* Only digits and hyphens, at least one. */
bool isPlainNumber(const QString &number)
{
    // So "555-0100" passes, "+1 555" fails on the plus and the space, and empty text fails.
    return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    });
}

// A deleted call is kept only if it has a date and a number, and the number is digits and hyphens
// after trimming. Its date must lie between earliestCallDate and the present second. No accepted
// call may have an equal number, date, flags and duration.
bool acceptDeletedCall(const dbsift::callChunk &call, const dbsift::ChunkList &accepted)
{
    if (!call.date || !call.number)
        return false;
    if (!isPlainNumber(QString::fromStdString(*call.number).trimmed()))
        return false;
    // Now, cut to whole seconds; a call dated after it lies in the future and is dropped.
    auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    if (*call.date < SvScanRecords::earliestCallDate() || *call.date > now)
        return false;
    // Only callChunk entries of the accepted list are compared; the failed cast skips every other
    // chunk kind.
    for (const auto &chunk : accepted) {
        auto *e = dynamic_cast<const dbsift::callChunk *>(chunk.get());
        if (e && e->number == call.number && e->date == call.date && e->callFlags == call.callFlags &&
            e->duration == call.duration)
            return false;
    }
    return true;
}

/* e holds, at the positions where d has phone numbers and e-mails, every
 * one of d's numbers and e-mails, under the same name and entry count. */
bool sameContact(const dbsift::ContactChunk &d, const dbsift::ContactChunk &e)
{
    // Example: d has phone "1" at position 0 and phone "2" at position 2. If e holds "2" at 0 and
    // "1" at 2, both are found and the contacts match. If e holds "2" at 0 and an e-mail at 2,
    // that e-mail goes into phones, "1" is not found, and they differ. Entries of other types are
    // ignored.
    if (e.name != d.name || e.infoCount() != d.infoCount())
        return false;
    std::vector<std::optional<std::string>> phones, emails;
    for (size_t i = 0; i < d.infoCount(); i++) {
        if (d.addressType(i) == dbsift::kAddressPhone)
            phones.push_back(e.address(i));
        else if (d.addressType(i) == dbsift::kAddressEmail)
            emails.push_back(e.address(i));
    }
    auto holds = [](const std::vector<std::optional<std::string>> &list, const std::optional<std::string> &value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    for (size_t i = 0; i < d.infoCount(); i++) {
        int type = d.addressType(i);
        if ((type == dbsift::kAddressPhone && !holds(phones, d.address(i))) ||
            (type == dbsift::kAddressEmail && !holds(emails, d.address(i))))
            return false;
    }
    return true;
}

// Dropped when any accepted contact chunk matches by sameContact; with an empty accepted list
// every contact is kept.
bool acceptDeletedContact(const dbsift::ContactChunk &contact, const dbsift::ChunkList &accepted)
{
    for (const auto &chunk : accepted) {
        auto *e = dynamic_cast<const dbsift::ContactChunk *>(chunk.get());
        if (e && sameContact(contact, *e))
            return false;
    }
    return true;
}

// Only the first context is judged. It needs a non-blank number, type 0, and non-empty text whose
// first byte is neither an ASCII control byte nor DEL, so a UTF-8 lead byte passes. No type-0
// context of any accepted conversation may have the same date, text and direction.
bool acceptDeletedConversation(const dbsift::MessageChunk &conversation, const dbsift::ChunkList &accepted)
{
    bool anyNumber = std::any_of(conversation.numbers.begin(), conversation.numbers.end(), [](const std::string &n) {
        return !QString::fromStdString(n).trimmed().isEmpty();
    });
    if (!anyNumber || conversation.msgContextType(0) != 0)
        return false;
    std::optional<std::string> content = conversation.msgContext(0);
    if (!content || content->empty())
        return false;
    auto first = static_cast<unsigned char>(content->front());
    if (first < 32 || first == 127)
        return false;
    std::optional<dbsift::Date> date = conversation.datetime(0);
    // Direction is reduced to sent-or-queued versus anything else, so a queued copy matches a sent
    // one.
    bool send = isSend(conversation.msgDirectionType(0));
    for (const auto &chunk : accepted) {
        auto *e = dynamic_cast<const dbsift::MessageChunk *>(chunk.get());
        if (!e)
            continue;
        for (size_t j = 0; j < e->contextsCount(); j++)
            if (e->msgContextType(j) == 0 && e->datetime(j) == date && e->msgContext(j) == content &&
                isSend(e->msgDirectionType(j)) == send)
                return false;
    }
    return true;
}

/* Appends value unless list holds an equal text. */
void appendNew(QStringList &list, const QString &value)
{
    if (!list.contains(value))
        list.append(value);
}

std::optional<QStringList> unlessEmpty(const QStringList &list)
{
    return list.isEmpty() ? std::nullopt : std::optional<QStringList>(list);
}

/* Every value of `part` equals one of `whole`, and both hold as many. */
bool sameTexts(const std::optional<QStringList> &part, const std::optional<QStringList> &whole)
{
    // Absent lists count as empty, so absent equals empty. Repeats are not counted: ["1","1"]
    // against ["1","2"] passes, since both sizes are 2 and every value of the first is found in
    // the second.
    QStringList a = part.value_or(QStringList()), b = whole.value_or(QStringList());
    return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const QString &v) { return b.contains(v); });
}

/* Removes from list the first entry equal to each of `known`. */
void removeKnown(QStringList &list, const std::optional<QStringList> &known)
{
    // Each known value removes one occurrence only: ["1","1"] minus known ["1"] leaves ["1"].
    for (const QString &value : known.value_or(QStringList()))
        list.removeOne(value);
}

} // namespace

SvScanRecords::SvScanRecords(Deliver deliver) : deliver_(std::move(deliver)) {}

dbsift::Date SvScanRecords::earliestCallDate()
{
    // The QDateTime is built in local time, so the resulting instant moves with the machine's time
    // zone.
    QDateTime earliest(QDate(2008, 9, 1), QTime(0, 0, 0));
    return dbsift::Date(std::chrono::seconds(earliest.toSecsSinceEpoch()));
}

// A null record is dropped, and an unknown type keeps the record unchecked. A record whose chunk
// class does not fit its type is dropped. Types 2 and 3 share the conversation checks.
bool SvScanRecords::deletedDataFilter(int type, const dbsift::ChunkPtr &data, const dbsift::ChunkList &exisData) const
{
    if (!data)
        return false;
    switch (type) {
    case 0:
        if (auto *call = dynamic_cast<const dbsift::callChunk *>(data.get()))
            return acceptDeletedCall(*call, exisData);
        return false;
    case 1:
        if (auto *contact = dynamic_cast<const dbsift::ContactChunk *>(data.get()))
            return acceptDeletedContact(*contact, exisData);
        return false;
    case 2:
    case 3:
        if (auto *conversation = dynamic_cast<const dbsift::MessageChunk *>(data.get()))
            return acceptDeletedConversation(*conversation, exisData);
        return false;
    default:
        return true;
    }
}

// Type 0 goes on only when the cast succeeds. The other processors get the cast pointer, which may
// be null, and return on null themselves.
void SvScanRecords::receive(int type, const dbsift::ChunkPtr &record)
{
    switch (type) {
    case 0:
        if (auto call = std::dynamic_pointer_cast<dbsift::callChunk>(record))
            processCallHistory(*call);
        break;
    case 1: processContacts(std::dynamic_pointer_cast<dbsift::ContactChunk>(record)); break;
    case 2: processMessages(std::dynamic_pointer_cast<dbsift::MessageChunk>(record)); break;
    case 3: processWhatsApp(std::dynamic_pointer_cast<dbsift::MessageChunk>(record)); break;
    default: break;
    }
}

// On a miss this makes a fresh Item, copies the deleted flag once, and stores the record's own
// pointer beside it, so the chunk stays alive and its address cannot be reused. On a hit the
// stored item is cast to Item unchecked, so one record has to be processed as the same Item class
// each time. Later deliveries never change the deleted flag.
template <class Item>
std::shared_ptr<Item> SvScanRecords::findOrMake(const dbsift::ChunkPtr &record, bool *isNew)
{
    auto found = seen_.find(record.get());
    *isNew = found == seen_.end();
    if (!*isNew)
        return std::static_pointer_cast<Item>(found->second.item);
    auto item = std::make_shared<Item>();
    item->setIsDeleted(record->isDeleted);
    seen_.emplace(record.get(), Seen{record, item});
    return item;
}

// A shown contact is a duplicate when its name is equal and its phone and e-mail lists agree by
// sameTexts; neither side's deleted flag plays a part.
bool SvScanRecords::isDuplicateOfShown(const ContactInfo &contact) const
{
    return std::any_of(shownContacts_.begin(), shownContacts_.end(), [&](const ContactInfoPtr &t) {
        return t->name() == contact.name() && sameTexts(contact.phoneNumber(), t->phoneNumber()) &&
               sameTexts(contact.email(), t->email());
    });
}

void SvScanRecords::processContacts(const std::shared_ptr<dbsift::ContactChunk> &record)
{
    if (!record)
        return;
    bool isNew = false;
    auto contact = findOrMake<ContactInfo>(record, &isNew);
    // The name is reset on every delivery. Phone and e-mail lists are replaced only when the
    // record has some, so a delivery without any keeps the earlier lists.
    contact->setName(record->name ? QString::fromStdString(*record->name) : QStringLiteral(""));
    QStringList phones, emails;
    for (size_t i = 0; i < record->infoCount(); i++) {
        if (record->addressType(i) == dbsift::kAddressPhone)
            phones.append(text(record->address(i)));
        else if (record->addressType(i) == dbsift::kAddressEmail)
            emails.append(text(record->address(i)));
    }
    if (!phones.isEmpty())
        contact->setPhoneNumber(phones);
    if (!emails.isEmpty())
        contact->setEmail(emails);

    // A live contact goes out on its first delivery only; later deliveries just update the item
    // already shown.
    if (!record->isDeleted) {
        if (isNew) {
            shownContacts_.push_back(contact);
            deliver_(1, contact);
        }
        return;
    }

    /* A carved contact: keep its first name, split joined values, drop
     * no-break spaces and repeats. */
    contact->setName(contact->name().split(kJoinSeparator).first());
    // Each phone text is split on kJoinSeparator and stripped of no-break spaces. A piece is kept
    // only if it is not blank and not already present, so a text holding "5", the separator and
    // "5" again gives one entry.
    QStringList cleanPhones, cleanEmails;
    for (const QString &phone : phones)
        for (QString piece : phone.split(kJoinSeparator)) {
            piece.remove(kNoBreakSpace);
            if (!piece.trimmed().isEmpty())
                appendNew(cleanPhones, piece);
        }
    // E-mail pieces keep their no-break spaces; only blank pieces and repeats are dropped.
    for (const QString &email : emails)
        for (const QString &piece : email.split(kJoinSeparator))
            if (!piece.trimmed().isEmpty())
                appendNew(cleanEmails, piece);
    // When cleaning leaves nothing, the uncleaned lists set earlier stay on the item.
    if (!cleanPhones.isEmpty())
        contact->setPhoneNumber(cleanPhones);
    if (!cleanEmails.isEmpty())
        contact->setEmail(cleanEmails);

    bool hasPhone = !contact->phoneNumber().value_or(QStringList()).isEmpty();
    // Such a contact is never shown. It already sits in seen_, so a later, fuller delivery of it
    // is not new either.
    if (contact->name().trimmed().isEmpty() && !hasPhone)
        return;
    // Only the first delivery of a deleted contact can be shown, and then only when it does not
    // repeat a contact already shown.
    if (!isNew || isDuplicateOfShown(*contact))
        return;

    /* What the deleted record adds to the live contact of the same name. */
    QStringList addedPhones = contact->phoneNumber().value_or(QStringList());
    QStringList addedEmails = contact->email().value_or(QStringList());
    // Values already held by live contacts of the same name are taken off the deleted one's lists.
    // Example: deleted phones ["1","2"] against a live contact of that name with ["1"] leave
    // ["2"], and only "2" is shown.
    for (const ContactInfoPtr &live : shownContacts_) {
        if (live->isDeleted() || live->name() != contact->name())
            continue;
        removeKnown(addedPhones, live->phoneNumber());
        removeKnown(addedEmails, live->email());
    }
    // The item keeps only the added values, absent where none remain; with nothing added at all it
    // is not shown.
    contact->setPhoneNumber(unlessEmpty(addedPhones));
    contact->setEmail(unlessEmpty(addedEmails));
    if (addedPhones.isEmpty() && addedEmails.isEmpty())
        return;
    shownContacts_.push_back(contact);
    deliver_(1, contact);
}

// Every delivery makes a fresh item and hands it on as result type 2, because calls are not looked
// up in seen_. The name is the first of the record's names.
void SvScanRecords::processCallHistory(const dbsift::callChunk &record)
{
    auto call = std::make_shared<CallHistoryInfo>();
    call->setIsDeleted(record.isDeleted);
    call->setName(record.names.empty() ? QStringLiteral("") : QString::fromStdString(record.names.front()));
    call->setPhone(text(record.number));
    call->setDate(dateOf(record.date));
    // Integer division drops the remainder before the conversion: 65432 gives 65.0.
    call->setDuration(double(record.duration / 1000));
    call->setType(record.callFlags);
    deliver_(2, call);
}

void SvScanRecords::processMessages(const std::shared_ptr<dbsift::MessageChunk> &record)
{
    if (!record)
        return;
    bool isNew = false;
    auto conversation = findOrMake<MessagesInfo>(record, &isNew);
    // The caption falls back from the first name to the first number to empty text.
    QString caption = !record->names.empty()     ? QString::fromStdString(record->names.front())
                      : !record->numbers.empty() ? QString::fromStdString(record->numbers.front())
                                                 : QStringLiteral("");
    conversation->setToPhoneNumber(caption);
    MessageList messages;
    // Only type-0 contexts become messages. The list is rebuilt on each delivery and replaces the
    // earlier one.
    for (size_t i = 0; i < record->contextsCount(); i++)
        if (record->msgContextType(i) == 0)
            messages.append(messageOf(*record, i));
    conversation->setMessages(std::move(messages));
    // Handed on as result type 3 at its first delivery, even with no messages; later deliveries
    // update the same item.
    if (isNew)
        deliver_(3, conversation);
}

void SvScanRecords::processWhatsApp(const std::shared_ptr<dbsift::MessageChunk> &record)
{
    if (!record)
        return;
    bool isNew = false;
    auto conversation = findOrMake<MessagesInfo>(record, &isNew);
    // A title, when present, wins over names and numbers.
    QString caption = record->title             ? QString::fromStdString(*record->title)
                      : !record->names.empty()   ? QString::fromStdString(record->names.front())
                      : !record->numbers.empty() ? QString::fromStdString(record->numbers.front())
                                                 : QStringLiteral("");
    conversation->setToPhoneNumber(caption);
    MessageList messages;
    // Unlike processMessages, any context type counts here, but a context needs non-empty text.
    for (size_t i = 0; i < record->contextsCount(); i++) {
        auto content = record->msgContext(i);
        if (content && !content->empty())
            messages.append(messageOf(*record, i));
    }
    bool shows = !messages.isEmpty();
    conversation->setMessages(std::move(messages));
    /* Shown once, at the first delivery that holds a message with text;
     * later deliveries update it in place. */
    bool &shown = shownChats_[record.get()];
    if (shows && !shown) {
        shown = true;
        // Result type 4, although the record arrived under analysis type 3.
        deliver_(4, conversation);
    }
}
