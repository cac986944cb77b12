// The deleted-record filter and the record processors written the plain
// way: every record compared with every other one, records found again
// by walking the lists. Tests and the merge benchmark hold the hashed
// merge (scan/SvChunkMerge) against it.
#ifndef SV_TESTS_LINEARMERGE_H
#define SV_TESTS_LINEARMERGE_H

#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

#include <dbsift/chunks.h>

#include "results/SvDataItem.h"
#include "results/SvResultTypes.h"

namespace linear {

using dbsift::ChunkList;
using dbsift::ChunkPtr;

/* ---- The rules as linear scans ---- */

class LinearMerge {
public:
    // Every item handed out, in order, as result type and item. Items are shared, so later reports
    // of the same record still change what a delivered item shows.
    std::vector<std::pair<unsigned, SvDataItemPtr>> delivered;

    // Returns true when a deleted record should be accepted. Type 0 is calls, 1 contacts and
    // anything else messages; the probe and every accepted record are cast without checks, so all
    // must be of the chunk type that type names.
    bool filter(int type, const ChunkPtr &data, const ChunkList &accepted) const
    {
        if (type == 0)
            return filterCall(static_cast<const dbsift::callChunk &>(*data), accepted);
        if (type == 1)
            return filterContact(static_cast<const dbsift::ContactChunk &>(*data), accepted);
        return filterConversation(static_cast<const dbsift::MessageChunk &>(*data), accepted);
    }

    // Same type codes as filter. Calls are delivered on every report, while contacts and messages
    // are found again by record pointer.
    void receive(int type, const ChunkPtr &data)
    {
        if (type == 0)
            processCall(static_cast<const dbsift::callChunk &>(*data));
        else if (type == 1)
            processContact(data);
        else
            processMessages(data);
    }

private:
    static QString text(const std::string &s) { return QString::fromStdString(s); }
    // Seconds since the epoch, read as UTC.
    static QDateTime date(const dbsift::Date &d) { return QDateTime::fromSecsSinceEpoch(d.time_since_epoch().count(), Qt::UTC); }

    static bool filterCall(const dbsift::callChunk &d, const ChunkList &accepted)
    {
        if (!d.date || !d.number)
            return false;
        static const QRegularExpression pattern("[0-9\\-]{1,}");
        QString number = text(*d.number).trimmed();
        QRegularExpressionMatch match = pattern.match(number);
        // The trimmed number must be digits and hyphens from its first to its last character:
        // 555-0101 passes, +15550100 matches only from index 1 and fails, 12a matches only 12 and
        // fails, and an empty number has no match.
        if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedLength() != number.size())
            return false;
        QDateTime earliest = QDateTime::fromString("2008-09-01 00:00:00", "yyyy-MM-dd HH:mm:ss");
        // Dates before the fixed earliest instant or after the current time are rejected.
        if (date(*d.date) < earliest || date(*d.date) > QDateTime::currentDateTime())
            return false;
        for (const ChunkPtr &chunk : accepted) {
            auto &e = static_cast<const dbsift::callChunk &>(*chunk);
            // Duplicate when an accepted call has the same raw number, date, flags and duration.
            // Numbers are compared untrimmed here, so ' 5550100' and '5550100' count as different
            // calls.
            if (e.number && *e.number == *d.number && e.date && *e.date == *d.date && e.callFlags == d.callFlags &&
                e.duration == d.duration)
                return false;
        }
        return true;
    }

    // Contacts get no validity checks, so only the duplicate search can reject one. A probe or
    // candidate without a name never matches, so an unnamed probe is always accepted.
    static bool filterContact(const dbsift::ContactChunk &d, const ChunkList &accepted)
    {
        for (const ChunkPtr &chunk : accepted) {
            auto &e = static_cast<const dbsift::ContactChunk &>(*chunk);
            // Candidates need the same name and the same number of entries, counting entries of
            // every type.
            if (!e.name || !d.name || *e.name != *d.name || e.infoCount() != d.infoCount())
                continue;
            std::vector<std::string> phones, emails;
            for (size_t i = 0; i < d.infoCount(); i++) {
                if (d.addressType(i) == 0)
                    phones.push_back(*e.address(i));
                else if (d.addressType(i) == 1)
                    emails.push_back(*e.address(i));
            }
            // The probe is rejected when each of its type-0 and type-1 addresses is found in the
            // pools built above; entries of other types are skipped.
            bool all = true;
            for (size_t i = 0; i < d.infoCount(); i++) {
                const auto &pool = d.addressType(i) == 0 ? phones : emails;
                if ((d.addressType(i) == 0 || d.addressType(i) == 1) && std::find(pool.begin(), pool.end(), *d.address(i)) == pool.end())
                    all = false;
            }
            if (all)
                return false;
        }
        return true;
    }

    static bool filterConversation(const dbsift::MessageChunk &d, const ChunkList &accepted)
    {
        // At least one number must be non-blank after trimming.
        bool anyNumber = false;
        for (const std::string &number : d.numbers)
            anyNumber = anyNumber || !text(number).trimmed().isEmpty();
        // Only the probe's first context is judged, and it must be a type-0 message.
        if (!anyNumber || d.msgContextType(0) != 0)
            return false;
        QString content = text(d.msgContext(0).value_or(""));
        QByteArray bytes = content.toUtf8();
        // Empty or missing text is rejected, as is text whose first UTF-8 byte is below 32 or
        // equal to 127, so a leading tab (9) rejects.
        if (content.isEmpty() || uchar(bytes[0]) < 32 || uchar(bytes[0]) == 127)
            return false;
        // Directions 1 and 2 both count as sent, so a duplicate needs the same side, sent or
        // received, not the same direction value.
        bool sent = d.msgDirectionType(0) == 1 || d.msgDirectionType(0) == 2;
        for (const ChunkPtr &chunk : accepted) {
            auto &e = static_cast<const dbsift::MessageChunk &>(*chunk);
            for (size_t i = 0; i < e.contextsCount(); i++) {
                bool eSent = e.msgDirectionType(i) == 1 || e.msgDirectionType(i) == 2;
                // Duplicate when any type-0 message of any accepted conversation has the same
                // date, text and side. A probe without a date never matches and so passes.
                if (e.msgContextType(i) == 0 && d.datetime(0) && e.datetime(i) == d.datetime(0) &&
                    e.msgContext(i) && text(*e.msgContext(i)) == content && eSent == sent)
                    return false;
            }
        }
        return true;
    }

    void processCall(const dbsift::callChunk &r)
    {
        // A new item for every report, with no lookup of earlier ones.
        auto item = std::make_shared<CallHistoryInfo>();
        item->setIsDeleted(r.isDeleted);
        item->setName(r.names.empty() ? QString("") : text(r.names[0]));
        if (r.number)
            item->setPhone(text(*r.number));
        if (r.date)
            item->setDate(date(*r.date));
        // Integer division comes first: 61500 ms gives 61 seconds, and 999 gives 0.
        item->setDuration(double(r.duration / 1000));
        item->setType(r.callFlags);
        delivered.push_back({SvResultCall, item});
    }

    // Identity lookup: a record reported again under the same pointer, even after it grew, maps to
    // the item made for it the first time. arrDuplicate and arrSrc stay the same length because
    // they are always pushed together.
    SvDataItemPtr found(const ChunkPtr &record)
    {
        for (size_t k = 0; k < arrDuplicate.size(); k++)
            if (arrDuplicate[k] == record)
                return arrSrc[k];
        return nullptr;
    }

    // Unset lists count as empty. Names must match exactly, the lists must match in size, and
    // every entry of a must occur in t.
    static bool sameContact(const ContactInfo &a, const ContactInfo &t)
    {
        QStringList aPhones = a.phoneNumber().value_or(QStringList()), tPhones = t.phoneNumber().value_or(QStringList());
        QStringList aEmails = a.email().value_or(QStringList()), tEmails = t.email().value_or(QStringList());
        if (a.name() != t.name() || aPhones.size() != tPhones.size() || aEmails.size() != tEmails.size())
            return false;
        for (const QString &p : aPhones)
            if (!tPhones.contains(p))
                return false;
        for (const QString &m : aEmails)
            if (!tEmails.contains(m))
                return false;
        return true;
    }

    void processContact(const ChunkPtr &record)
    {
        auto &c = static_cast<const dbsift::ContactChunk &>(*record);
        auto item = std::static_pointer_cast<ContactInfo>(found(record));
        bool wasFound = item != nullptr;
        // isDeleted is set only when the item is created; later reports do not change it.
        if (!item) {
            item = std::make_shared<ContactInfo>();
            item->setIsDeleted(c.isDeleted);
            arrDuplicate.push_back(record);
            arrSrc.push_back(item);
        }
        // Name and address lists are rebuilt from the record on each report. A list is replaced
        // only when the new one is non-empty, so entries seen earlier stay when a report has none.
        item->setName(c.name ? text(*c.name) : QString(""));
        QStringList phones, emails;
        for (size_t i = 0; i < c.infoCount(); i++) {
            if (c.addressType(i) == 0)
                phones.append(text(*c.address(i)));
            else if (c.addressType(i) == 1)
                emails.append(text(*c.address(i)));
        }
        if (!phones.isEmpty())
            item->setPhoneNumber(phones);
        if (!emails.isEmpty())
            item->setEmail(emails);
        // A live contact is delivered once, on its first report, and joins arrTarg; later reports
        // only update the item.
        if (!c.isDeleted) {
            if (!wasFound) {
                arrTarg.push_back(item);
                delivered.push_back({SvResultContact, item});
            }
            return;
        }
        // For deleted contacts the name keeps only its text before the first separator, so 'Ann$&
        // @Bob' becomes Ann and '$& @Ann' becomes empty. Each address is split on it too, so
        // '111$& @222' gives 111 and 222.
        const QString sep = "$& @";
        item->setName(item->name().split(sep)[0]);
        QStringList newPhones, newEmails;
        for (const QString &p : item->phoneNumber().value_or(QStringList()))
            for (QString piece : p.split(sep)) {
                // Non-breaking spaces are removed from phone pieces only; blank pieces and repeats
                // are dropped.
                piece.replace(QChar(0xA0), "");
                if (!piece.trimmed().isEmpty() && !newPhones.contains(piece))
                    newPhones.append(piece);
            }
        for (const QString &m : item->email().value_or(QStringList()))
            for (const QString &piece : m.split(sep))
                if (!piece.trimmed().isEmpty() && !newEmails.contains(piece))
                    newEmails.append(piece);
        if (!newPhones.isEmpty())
            item->setPhoneNumber(newPhones);
        if (!newEmails.isEmpty())
            item->setEmail(newEmails);
        // Dropped when the name is blank and no phone is left, even if emails remain. The item
        // stays in arrSrc, so later reports of the same record are never delivered either.
        if (item->name().trimmed().isEmpty() && item->phoneNumber().value_or(QStringList()).isEmpty())
            return;
        // A deleted record is judged only on its first report.
        if (wasFound)
            return;
        // Not delivered when it equals any contact delivered so far, live or deleted.
        for (const ContactInfoPtr &t : arrTarg)
            if (sameContact(*item, *t))
                return;
        QStringList left = item->phoneNumber().value_or(QStringList());
        QStringList leftEmails = item->email().value_or(QStringList());
        // Phones and emails of live contacts with the same name are taken out, one occurrence
        // each: deleted Ann with 111 and 222, checked against live Ann with 111, keeps only 222.
        for (const ContactInfoPtr &t : arrTarg) {
            if (t->name() != item->name() || t->isDeleted())
                continue;
            for (const QString &p : t->phoneNumber().value_or(QStringList()))
                left.removeOne(p);
            for (const QString &m : t->email().value_or(QStringList()))
                leftEmails.removeOne(m);
        }
        // Emptied lists become unset rather than empty, which shown renders differently.
        item->setPhoneNumber(left.isEmpty() ? std::nullopt : std::optional(left));
        item->setEmail(leftEmails.isEmpty() ? std::nullopt : std::optional(leftEmails));
        // With nothing left to show, the contact is not delivered.
        if (left.isEmpty() && leftEmails.isEmpty())
            return;
        // Delivered deleted contacts join arrTarg, so later deleted ones are compared with them
        // too.
        arrTarg.push_back(item);
        delivered.push_back({SvResultContact, item});
    }

    void processMessages(const ChunkPtr &record)
    {
        auto &c = static_cast<const dbsift::MessageChunk &>(*record);
        auto item = std::static_pointer_cast<MessagesInfo>(found(record));
        bool isNew = item == nullptr;
        if (isNew) {
            item = std::make_shared<MessagesInfo>();
            item->setIsDeleted(c.isDeleted);
            arrDuplicate.push_back(record);
            arrSrc.push_back(item);
        }
        // The recipient is the first name, else the first number, else empty.
        item->setToPhoneNumber(!c.names.empty() ? text(c.names[0]) : !c.numbers.empty() ? text(c.numbers[0]) : "");
        MessageList messages;
        // Messages are rebuilt from all type-0 contexts on each report and replace the old list,
        // so a grown conversation shows all its messages through the one delivered item.
        for (size_t i = 0; i < c.contextsCount(); i++) {
            if (c.msgContextType(i) != 0)
                continue;
            auto m = std::make_shared<MessageInfo>();
            if (c.datetime(i))
                m->setDate(date(*c.datetime(i)));
            if (c.msgContext(i))
                m->setContent(text(*c.msgContext(i)));
            m->setIsSend(c.msgDirectionType(i) == 1 || c.msgDirectionType(i) == 2);
            messages.append(m);
        }
        item->setMessages(messages);
        // Delivered only on the first report of a record.
        if (isNew)
            delivered.push_back({SvResultMessages, item});
    }

    // Records seen so far, by pointer, parallel to arrSrc.
    std::vector<ChunkPtr> arrDuplicate;
    std::vector<SvDataItemPtr> arrSrc;
    // Contacts delivered so far, live and deleted, in delivery order.
    std::vector<ContactInfoPtr> arrTarg;
};

/* ---- What an item shows, as one text ---- */

inline QString shown(unsigned type, const SvDataItemPtr &item)
{
    // The type number, then D for a deleted item or E for an existing one.
    QString out = QString::number(type) + (item->isDeleted() ? "D|" : "E|");
    // Unset lists show as the word unset in angle brackets, so they differ from empty ones.
    auto list = [](const std::optional<QStringList> &l) { return l ? l->join("\x1f") : QString("<unset>"); };
    if (auto c = std::dynamic_pointer_cast<ContactInfo>(item))
        out += c->name() + "|" + list(c->phoneNumber()) + "|" + list(c->email());
    if (auto c = std::dynamic_pointer_cast<CallHistoryInfo>(item))
        out += c->name() + "|" + c->phone() + "|" + c->dateString() + "|" + c->typeString() + "|" + c->durationString();
    if (auto c = std::dynamic_pointer_cast<MessagesInfo>(item)) {
        out += c->toPhoneNumber();
        // Each message as its date, > for sent or < for received, then its text.
        for (const MessageInfoPtr &m : c->messages())
            out += "|" + m->dateTimeString() + (m->isSend() ? ">" : "<") + m->content();
    }
    return out;
}

} // namespace linear

#endif
