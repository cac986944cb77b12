// The filter and the record processors against a plain rendering of their
// rules that compares every record with every other one: on randomised
// analyses both must accept the same records and deliver the same items.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include <dbsift/chunks.h>

#include "results/SvResultTypes.h"
#include "scan/SvChunkMerge.h"

namespace {

using dbsift::ChunkList;
using dbsift::ChunkPtr;

/* ---- The rules as linear scans ---- */

class LinearMerge {
public:
    std::vector<std::pair<unsigned, SvDataItemPtr>> delivered;

    bool filter(int type, const ChunkPtr &data, const ChunkList &accepted) const
    {
        if (type == 0)
            return filterCall(static_cast<const dbsift::callChunk &>(*data), accepted);
        if (type == 1)
            return filterContact(static_cast<const dbsift::ContactChunk &>(*data), accepted);
        return filterConversation(static_cast<const dbsift::MessageChunk &>(*data), accepted);
    }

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
    static QDateTime date(const dbsift::Date &d) { return QDateTime::fromSecsSinceEpoch(d.time_since_epoch().count()); }

    static bool filterCall(const dbsift::callChunk &d, const ChunkList &accepted)
    {
        if (!d.date || !d.number)
            return false;
        static const QRegularExpression pattern("[0-9\\-]{1,}");
        QString number = text(*d.number).trimmed();
        QRegularExpressionMatch match = pattern.match(number);
        if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedLength() != number.size())
            return false;
        QDateTime earliest = QDateTime::fromString("2008-09-01 00:00:00", "yyyy-MM-dd HH:mm:ss");
        if (date(*d.date) < earliest || date(*d.date) > QDateTime::currentDateTime())
            return false;
        for (const ChunkPtr &chunk : accepted) {
            auto &e = static_cast<const dbsift::callChunk &>(*chunk);
            if (e.number && *e.number == *d.number && e.date && *e.date == *d.date && e.callFlags == d.callFlags &&
                e.duration == d.duration)
                return false;
        }
        return true;
    }

    static bool filterContact(const dbsift::ContactChunk &d, const ChunkList &accepted)
    {
        for (const ChunkPtr &chunk : accepted) {
            auto &e = static_cast<const dbsift::ContactChunk &>(*chunk);
            if (!e.name || !d.name || *e.name != *d.name || e.infoCount() != d.infoCount())
                continue;
            std::vector<std::string> phones, emails;
            for (size_t i = 0; i < d.infoCount(); i++) {
                if (d.addressType(i) == 0)
                    phones.push_back(*e.address(i));
                else if (d.addressType(i) == 1)
                    emails.push_back(*e.address(i));
            }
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
        bool anyNumber = false;
        for (const std::string &number : d.numbers)
            anyNumber = anyNumber || !text(number).trimmed().isEmpty();
        if (!anyNumber || d.msgContextType(0) != 0)
            return false;
        QString content = text(d.msgContext(0).value_or(""));
        QByteArray bytes = content.toUtf8();
        if (content.isEmpty() || uchar(bytes[0]) < 32 || uchar(bytes[0]) == 127)
            return false;
        bool sent = d.msgDirectionType(0) == 1 || d.msgDirectionType(0) == 2;
        for (const ChunkPtr &chunk : accepted) {
            auto &e = static_cast<const dbsift::MessageChunk &>(*chunk);
            for (size_t i = 0; i < e.contextsCount(); i++) {
                bool eSent = e.msgDirectionType(i) == 1 || e.msgDirectionType(i) == 2;
                if (e.msgContextType(i) == 0 && d.datetime(0) && e.datetime(i) == d.datetime(0) &&
                    e.msgContext(i) && text(*e.msgContext(i)) == content && eSent == sent)
                    return false;
            }
        }
        return true;
    }

    void processCall(const dbsift::callChunk &r)
    {
        auto item = std::make_shared<CallHistoryInfo>();
        item->setIsDeleted(r.isDeleted);
        item->setName(r.names.empty() ? QString("") : text(r.names[0]));
        if (r.number)
            item->setPhone(text(*r.number));
        if (r.date)
            item->setDate(date(*r.date));
        item->setDuration(double(r.duration / 1000));
        item->setType(r.callFlags);
        delivered.push_back({SvResultCall, item});
    }

    SvDataItemPtr found(const ChunkPtr &record)
    {
        for (size_t k = 0; k < arrDuplicate.size(); k++)
            if (arrDuplicate[k] == record)
                return arrSrc[k];
        return nullptr;
    }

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
        if (!item) {
            item = std::make_shared<ContactInfo>();
            item->setIsDeleted(c.isDeleted);
            arrDuplicate.push_back(record);
            arrSrc.push_back(item);
        }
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
        if (!c.isDeleted) {
            if (!wasFound) {
                arrTarg.push_back(item);
                delivered.push_back({SvResultContact, item});
            }
            return;
        }
        const QString sep = "$& @";
        item->setName(item->name().split(sep)[0]);
        QStringList newPhones, newEmails;
        for (const QString &p : item->phoneNumber().value_or(QStringList()))
            for (QString piece : p.split(sep)) {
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
        if (item->name().trimmed().isEmpty() && item->phoneNumber().value_or(QStringList()).isEmpty())
            return;
        if (wasFound)
            return;
        for (const ContactInfoPtr &t : arrTarg)
            if (sameContact(*item, *t))
                return;
        QStringList left = item->phoneNumber().value_or(QStringList());
        QStringList leftEmails = item->email().value_or(QStringList());
        for (const ContactInfoPtr &t : arrTarg) {
            if (t->name() != item->name() || t->isDeleted())
                continue;
            for (const QString &p : t->phoneNumber().value_or(QStringList()))
                left.removeOne(p);
            for (const QString &m : t->email().value_or(QStringList()))
                leftEmails.removeOne(m);
        }
        item->setPhoneNumber(left.isEmpty() ? std::nullopt : std::optional(left));
        item->setEmail(leftEmails.isEmpty() ? std::nullopt : std::optional(leftEmails));
        if (left.isEmpty() && leftEmails.isEmpty())
            return;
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
        item->setToPhoneNumber(!c.names.empty() ? text(c.names[0]) : !c.numbers.empty() ? text(c.numbers[0]) : "");
        MessageList messages;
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
        if (isNew)
            delivered.push_back({SvResultMessages, item});
    }

    std::vector<ChunkPtr> arrDuplicate;
    std::vector<SvDataItemPtr> arrSrc;
    std::vector<ContactInfoPtr> arrTarg;
};

/* ---- What an item shows, as one text ---- */

QString shown(unsigned type, const SvDataItemPtr &item)
{
    QString out = QString::number(type) + (item->isDeleted() ? "D|" : "E|");
    auto list = [](const std::optional<QStringList> &l) { return l ? l->join("\x1f") : QString("<unset>"); };
    if (auto c = std::dynamic_pointer_cast<ContactInfo>(item))
        out += c->name() + "|" + list(c->phoneNumber()) + "|" + list(c->email());
    if (auto c = std::dynamic_pointer_cast<CallHistoryInfo>(item))
        out += c->name() + "|" + c->phone() + "|" + c->dateString() + "|" + c->typeString() + "|" + c->durationString();
    if (auto c = std::dynamic_pointer_cast<MessagesInfo>(item)) {
        out += c->toPhoneNumber();
        for (const MessageInfoPtr &m : c->messages())
            out += "|" + m->dateTimeString() + (m->isSend() ? ">" : "<") + m->content();
    }
    return out;
}

/* ---- Randomised analyses ---- */

class RandomAnalysis {
public:
    explicit RandomAnalysis(unsigned seed) : random_(seed) {}

    template <class T>
    const T &pick(const std::vector<T> &pool) { return pool[random_() % pool.size()]; }
    bool chance(int percent) { return int(random_() % 100) < percent; }
    size_t below(size_t n) { return random_() % n; }

    std::optional<dbsift::Date> date()
    {
        static const std::vector<int64_t> seconds = {1220227200 - 7200, 1300000000, 1300000060, 1400000000,
                                                     4102444800};
        if (chance(10))
            return std::nullopt;
        return dbsift::Date(std::chrono::seconds(pick(seconds)));
    }

    ChunkPtr call(bool deleted)
    {
        static const std::vector<std::string> numbers = {"5550100", "555-0101", "+15550100", " 5550100", "", "12a"};
        auto chunk = std::make_shared<dbsift::callChunk>();
        chunk->isDeleted = deleted;
        if (!chance(10))
            chunk->number = pick(numbers);
        if (chance(50))
            chunk->names = {pick(std::vector<std::string>{"Ann", "Bob"})};
        chunk->date = date();
        chunk->callFlags = int(below(4)) - 1;
        chunk->duration = pick(std::vector<uint64_t>{0, 999, 61000, 61500});
        return chunk;
    }

    void addEntry(dbsift::ContactChunk &chunk)
    {
        static const std::vector<std::string> addresses = {
            "111", "222", "111$& @222", "1\xc2\xa0" "11", "1 11", " ", "\xc2\xa0", "a@x", "b@x", "a@x$& @ "};
        chunk.addressInfo.push_back({pick(addresses), pick(std::vector<int>{0, 0, 1, 1, 3}), std::nullopt});
    }

    ChunkPtr contact(bool deleted)
    {
        static const std::vector<std::string> names = {"Ann", "Bob", "", " ", "Ann$& @Bob", "$& @Ann"};
        auto chunk = std::make_shared<dbsift::ContactChunk>();
        chunk->isDeleted = deleted;
        if (!chance(10))
            chunk->name = pick(names);
        for (size_t n = below(4); n > 0; n--)
            addEntry(*chunk);
        return chunk;
    }

    dbsift::MessageContext message()
    {
        static const std::vector<std::string> texts = {"hi", "yo", "\thi", "\x7f", "", "\xc3\xa9t\xc3\xa9"};
        dbsift::MessageContext context;
        context.datetime = date();
        if (chance(50))
            context.context = "t" + std::to_string(below(20));
        else if (!chance(10))
            context.context = pick(texts);
        context.contextType = pick(std::vector<int>{0, 0, 0, 1});
        context.directionType = int(below(4)) - 1;
        return context;
    }

    std::mt19937 random_;
};

/* Drives the hashed merge and the linear one through the same analysis:
 * existing records first (records that grow and are reported again),
 * then deleted ones offered to the filter the way the analyses do. */
class Race {
public:
    Race(int type) : type_(type) {}

    void existing(const ChunkPtr &chunk, bool isNewRecord)
    {
        if (isNewRecord)
            accepted_.push_back(chunk);
        report(chunk);
    }

    /* Offers a deleted record; true when both accept it. */
    bool offer(const ChunkPtr &probe)
    {
        bool hashed = ours_.deletedDataFilter(type_, probe, accepted_);
        bool linear = theirs_.filter(type_, probe, accepted_);
        EXPECT_EQ(hashed, linear) << "decision " << decisions_;
        decisions_++;
        (linear ? accepted : dropped)++;
        return hashed && linear;
    }

    void accept(const ChunkPtr &chunk)
    {
        accepted_.push_back(chunk);
        report(chunk);
    }

    void report(const ChunkPtr &chunk)
    {
        ours_.receive(type_, chunk);
        theirs_.receive(type_, chunk);
    }

    void compare() const
    {
        ASSERT_EQ(delivered_.size(), theirs_.delivered.size());
        for (size_t i = 0; i < delivered_.size(); i++)
            EXPECT_EQ(shown(delivered_[i].first, delivered_[i].second),
                      shown(theirs_.delivered[i].first, theirs_.delivered[i].second))
                << "item " << i;
    }

    /* Both outcomes must occur, or the inputs prove nothing. */
    void expectBothOutcomes() const
    {
        EXPECT_GT(accepted, decisions_ / 10);
        EXPECT_GT(dropped, decisions_ / 10);
    }

    size_t accepted = 0, dropped = 0;

private:
    int type_;
    ChunkList accepted_;
    size_t decisions_ = 0;
    std::vector<std::pair<unsigned, SvDataItemPtr>> delivered_;
    SvChunkMerge ours_{[this](unsigned type, const SvDataItemPtr &item) { delivered_.push_back({type, item}); }};
    LinearMerge theirs_;
};

constexpr unsigned kSeeds = 12;

TEST(MergeEquivalence, Calls)
{
    for (unsigned seed = 1; seed <= kSeeds; seed++) {
        RandomAnalysis analysis(seed);
        Race race(0);
        for (int i = 0; i < 150; i++)
            race.existing(analysis.call(false), true);
        for (int i = 0; i < 300; i++) {
            ChunkPtr deleted = analysis.call(true);
            if (race.offer(deleted))
                race.accept(deleted);
        }
        race.compare();
        race.expectBothOutcomes();
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
}

TEST(MergeEquivalence, Contacts)
{
    for (unsigned seed = 1; seed <= kSeeds; seed++) {
        RandomAnalysis analysis(seed);
        Race race(1);
        std::vector<std::shared_ptr<dbsift::ContactChunk>> live;
        for (int i = 0; i < 150; i++) {
            /* A live contact grows row by row and is reported each time. */
            if (!live.empty() && analysis.chance(40)) {
                auto &grown = live[analysis.below(live.size())];
                analysis.addEntry(*grown);
                if (analysis.chance(20))
                    grown->name = "Bob";
                race.existing(grown, false);
            } else {
                auto chunk = std::static_pointer_cast<dbsift::ContactChunk>(analysis.contact(false));
                live.push_back(chunk);
                race.existing(chunk, true);
            }
        }
        ChunkList accepted;
        for (int i = 0; i < 300; i++) {
            if (!accepted.empty() && analysis.chance(5)) { /* reported again, unchanged */
                race.report(accepted[analysis.below(accepted.size())]);
                continue;
            }
            ChunkPtr deleted = analysis.contact(true);
            if (race.offer(deleted)) {
                race.accept(deleted);
                accepted.push_back(deleted);
            }
        }
        race.compare();
        race.expectBothOutcomes();
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
}

TEST(MergeEquivalence, Messages)
{
    static const std::vector<std::string> numbers = {"5550100", "5550101", " ", ""};
    static const std::vector<std::string> carvedNumbers = {"5550100", "5550101", "5550102", " "};
    for (unsigned seed = 1; seed <= kSeeds; seed++) {
        RandomAnalysis analysis(seed);
        Race race(2);
        std::vector<std::shared_ptr<dbsift::MessageChunk>> threads;
        for (int i = 0; i < 200; i++) {
            bool grow = !threads.empty() && analysis.chance(70);
            auto thread = grow ? threads[analysis.below(threads.size())] : std::make_shared<dbsift::MessageChunk>();
            if (!grow) {
                thread->numbers = {analysis.pick(numbers)};
                threads.push_back(thread);
            }
            thread->contexts.push_back(analysis.message());
            race.existing(thread, !grow);
        }
        /* Carved messages join a deleted conversation per number, which is
         * appended to the accepted list again each time it grows. */
        std::map<std::string, std::shared_ptr<dbsift::MessageChunk>> carved;
        for (int i = 0; i < 300; i++) {
            if (analysis.chance(5)) { /* a live conversation grows meanwhile */
                auto &thread = threads[analysis.below(threads.size())];
                thread->contexts.push_back(analysis.message());
                race.report(thread);
                continue;
            }
            std::string number = analysis.pick(carvedNumbers);
            auto &conversation = carved[number];
            if (!conversation) {
                conversation = std::make_shared<dbsift::MessageChunk>();
                conversation->isDeleted = true;
                conversation->numbers = {number};
            }
            auto probe = std::make_shared<dbsift::MessageChunk>();
            probe->isDeleted = true;
            probe->numbers = conversation->numbers;
            probe->contexts.push_back(analysis.message());
            if (race.offer(probe)) {
                conversation->contexts.push_back(probe->contexts[0]);
                race.accept(conversation);
            }
        }
        race.compare();
        race.expectBothOutcomes();
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
}

} // namespace
