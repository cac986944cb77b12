#include "results/SvDeletedFilter.h"


namespace {

/* The text is one or more digits and hyphens, after trimming. */
bool isDialledNumber(const QString &number)
{
    QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (QChar c : trimmed)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')))
            return false;
    return true;
}

/* A control character or DEL first: carved noise, not a text. */
bool startsWithControl(const QString &text)
{
    char16_t first = text.front().unicode();
    return first < 32 || first == 127;
}

bool hasDialledParty(const QStringList &numbers)
{
    for (const QString &number : numbers)
        if (!number.trimmed().isEmpty())
            return true;
    return false;
}

} // namespace

size_t SvDeletedFilter::Hash::operator()(const CallKey &k) const
{
    return qHashMulti(0, k.number, k.date, k.flags, quint64(k.duration));
}

size_t SvDeletedFilter::Hash::operator()(const MessageKey &k) const
{
    return qHashMulti(0, k.content, k.date, k.isSend);
}

size_t SvDeletedFilter::Hash::operator()(const ShapeKey &k) const
{
    return qHashMulti(0, k.name, quint64(k.count));
}

size_t SvDeletedFilter::Hash::operator()(const EntryKey &k) const
{
    return qHashMulti(0, k.name, quint64(k.count), quint64(k.position), k.value);
}

QDateTime SvDeletedFilter::earliestCallDate()
{
    return QDateTime(QDate(2008, 9, 1), QTime(0, 0, 0), Qt::LocalTime);
}

SvDeletedFilter::SvDeletedFilter() : earliest_(earliestCallDate().toUTC()) {}

/* ---- Calls ---- */

bool SvDeletedFilter::acceptCall(const SvCallRecord &call) const
{
    if (!call.date || !call.number || !call.date->isValid())
        return false;
    if (!isDialledNumber(*call.number))
        return false;
    if (*call.date < earliest_ || *call.date > QDateTime::currentDateTimeUtc())
        return false;
    return !calls_.contains({*call.number, call.date->toMSecsSinceEpoch(), call.callFlags, call.durationMs});
}

void SvDeletedFilter::learnCall(const SvCallRecord &call)
{
    /* Without a number or a date it can equal no judged call. */
    if (call.number && call.date && call.date->isValid())
        calls_.insert({*call.number, call.date->toMSecsSinceEpoch(), call.callFlags, call.durationMs});
}

/* ---- Conversations ---- */

bool SvDeletedFilter::acceptConversation(const SvConversationRecord &conversation) const
{
    if (!hasDialledParty(conversation.numbers))
        return false;
    if (conversation.messages.empty() || conversation.messages.front().contentType != 0)
        return false;
    const SvMessageRecord &first = conversation.messages.front();
    if (!first.content || first.content->isEmpty() || startsWithControl(*first.content))
        return false;
    if (!first.date || !first.date->isValid())
        return true; /* no accepted message has an equal (missing) date */
    return !messages_.contains({*first.content, first.date->toMSecsSinceEpoch(), first.isSend()});
}

void SvDeletedFilter::learnMessages(const SvConversationRecord &conversation)
{
    for (const SvMessageRecord &message : conversation.messages) {
        if (message.contentType == 0 && message.content && message.date && message.date->isValid())
            messages_.insert({*message.content, message.date->toMSecsSinceEpoch(), message.isSend()});
    }
}

/* ---- Contacts ---- */

bool SvDeletedFilter::contactMatches(const Addresses &learnt, const SvContactRecord &judged) const
{
    /* The learnt record's entries at the judged record's phone positions
     * are its phone candidates, at its e-mail positions its e-mail ones;
     * every phone number and e-mail of the judged record must be among
     * the candidates of its kind. */
    for (int kind : {int(SvEntryPhone), int(SvEntryEmail)}) {
        for (size_t j = 0; j < judged.entries.size(); j++) {
            if (judged.entries[j].type != kind)
                continue;
            const std::optional<QString> &value = judged.entries[j].address;
            if (!value)
                return false;
            bool found = false;
            for (size_t i = 0; i < judged.entries.size() && !found; i++)
                found = judged.entries[i].type == kind && learnt[i] == value;
            if (!found)
                return false;
        }
    }
    return true;
}

bool SvDeletedFilter::acceptContact(const SvContactRecord &contact) const
{
    if (!contact.name)
        return true; /* a missing name equals no name */
    const size_t count = contact.entries.size();

    /* The first phone number or e-mail: every match holds it at one of
     * the positions of its kind. */
    size_t anchor = count;
    for (size_t j = 0; j < count && anchor == count; j++)
        if (contact.entries[j].type == SvEntryPhone || contact.entries[j].type == SvEntryEmail)
            anchor = j;
    if (anchor == count) /* nothing to compare but name and count */
        return !contactShapes_.contains({*contact.name, count});

    const std::optional<QString> &value = contact.entries[anchor].address;
    if (!value)
        return true;
    const int kind = contact.entries[anchor].type;
    for (size_t i = 0; i < count; i++) {
        if (contact.entries[i].type != kind)
            continue;
        auto bucket = contactsByEntry_.find({*contact.name, count, i, *value});
        if (bucket == contactsByEntry_.end())
            continue;
        for (uint32_t learnt : bucket->second)
            if (contactMatches(contacts_[learnt], contact))
                return false;
    }
    return true;
}

void SvDeletedFilter::learnContact(const SvContactRecord &contact)
{
    if (!contact.name)
        return;
    const size_t count = contact.entries.size();
    contactShapes_[{*contact.name, count}]++;
    Addresses addresses;
    addresses.reserve(count);
    for (const SvContactEntry &entry : contact.entries)
        addresses.push_back(entry.address);
    const uint32_t index = uint32_t(contacts_.size());
    for (size_t i = 0; i < count; i++)
        if (addresses[i])
            contactsByEntry_[{*contact.name, count, i, *addresses[i]}].push_back(index);
    contacts_.push_back(std::move(addresses));
}

void SvDeletedFilter::clear()
{
    earliest_ = earliestCallDate().toUTC();
    calls_.clear();
    messages_.clear();
    contactShapes_.clear();
    contactsByEntry_.clear();
    contacts_.clear();
}
