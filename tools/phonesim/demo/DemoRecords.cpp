/*
 * Generates the people, text messages, calls and chats of one demo phone from a pseudo-random
 * stream seeded by the profile name, so the same profile always yields the same records.
 * makeRecords runs makePeople, makeSms, makeCalls and makeChats in that order on one Random. The
 * later steps index the people list by position through livePeople and firstBulkDeleted, and every
 * draw shifts the stream for everything after it. Each kind mixes live records with Deleted and
 * WalOnly ones placed at fixed times relative to profile.nowMs, and the SMS, call and chat message
 * lists end sorted by time.
 */
#include "DemoRecords.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace phonesim::demo {

namespace {

// Millisecond units, because every timestamp here is in milliseconds since 1970 like
// DemoProfile::nowMs.
constexpr std::int64_t kMinute = 60 * 1000LL;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// A small deterministic generator: the same profile gives the same phone on
// every machine and library version (std::shuffle and the distributions do
// not promise that).
class Random {
public:
    // Spreads the seed by a multiply and adds one. next then applies three shift-and-xor steps to
    // the 64-bit state and returns the new state.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // below requires n > 0 and returns 0 to n-1 by remainder. between and between64 include both
    // ends, so between(3, 10) yields 3 to 10.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    std::int64_t between64(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Needs a non-empty vector, since below(0) would divide by zero.
    template <typename T> const T& pick(const std::vector<T>& items) { return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))]; }
    // Fisher–Yates from the back: position i-1 swaps with a random index from 0 to i-1, which uses
    // one below() draw per element after the first.
    template <typename T> void shuffle(std::vector<T>& items)
    {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[static_cast<std::size_t>(below(static_cast<int>(i)))]);
    }

private:
    std::uint64_t state_;
};

const std::vector<std::string> kFirstNames = {
    "Olivia", "Amelia", "Isla", "Ava", "Mia", "Ivy", "Lily", "Isabella", "Rosie", "Sophia", "Grace", "Freya",
    "Florence", "Willow", "Zoë", "Evie", "Harper", "Poppy", "Daisy", "Ruby", "Sienna", "Elsie", "Phoebe", "Matilda",
    "Oliver", "George", "Noah", "Arthur", "Leo", "Muhammad", "Harry", "Oscar", "Archie", "Henry", "Theodore",
    "Freddie", "Jack", "Charlie", "Theo", "Alfie", "Jacob", "Thomas", "Finley", "Arlo", "José", "Søren", "Priya",
    "Aarav", "Kwame", "Niamh",
};
const std::vector<std::string> kLastNames = {
    "Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson", "Johnson", "Davies", "Patel", "Robinson",
    "Wright", "Thompson", "Evans", "Walker", "White", "Roberts", "Green", "Hall", "Thomas", "Clarke", "Jackson",
    "Wood", "Harris", "Edwards", "Turner", "Martin", "Cooper", "Hill", "Ward", "Hughes", "Moore", "Clark", "King",
    "Harrison", "Lewis", "Baker", "Lee", "Allen", "Morris", "Khan", "Scott", "Watson", "Davis", "Parker", "James",
    "Bennett", "Young", "Phillips", "Richardson", "O'Brien",
};
const std::vector<std::string> kCompanies = {
    "Northwind Traders", "Brightvale Dental", "Harbour Lane Surgery", "Acme Plumbing", "Riverside Primary School",
    "Oakfield Motors", "Kestrel Accountants", "Hollybush Vets",
};
const std::vector<std::string> kIncoming = {
    "Are you free on Saturday?", "Running 10 minutes late, sorry!", "Can you pick up some milk on the way home?",
    "Happy birthday!! Hope you have a lovely day", "Did you see the match last night?", "Call me when you get a sec",
    "Thanks for dinner, it was lovely", "What time is the train tomorrow?", "Dont forget mum's card",
    "Parcel came for you, I left it next door", "Meeting moved to 3pm", "Have you got the charger?",
    "Lol yes exactly", "Can you send me the photos from the weekend?", "Ok see you there",
    "Is the car back from the garage yet?", "Kids are asleep finally", "Fancy a coffee tomorrow morning?",
    "The plumber is coming between 8 and 12", "Just got home, speak later", "Where did you park?",
    "Any news about the flat?", "Good luck today!", "Traffic is awful on the M25", "Got the tickets!",
    "Your appointment is confirmed for Tuesday at 09:40", "Could you water the plants while we are away?",
    "Bring a jumper, it is freezing here", "Dinner at 7?", "Miss you x",
};
const std::vector<std::string> kOutgoing = {
    "Yes sounds good", "On my way", "Sorry, missed your call", "No worries", "Thanks!", "Will do",
    "Can't talk now, in a meeting", "See you at 6", "Love you x", "Haha brilliant", "Just leaving now",
    "I'll ring you after work", "Yes please", "Not sure yet, will let you know", "Great news!",
    "Can we do Thursday instead?", "Left my keys at yours I think", "Happy birthday!", "Perfect, thanks",
    "I'm outside", "Ok", "Brilliant, see you then", "Sounds like a plan", "Sent you the address",
};
const std::vector<std::string> kChatTexts = {
    "😂😂😂", "👍", "Morning all ☀️", "Who's bringing the cake? 🎂", "Can't wait ❤️", "Did anyone find my umbrella?",
    "Photo from today", "Voice note incoming", "Here's the document", "Haha classic", "Same here",
    "Happy Friday everyone 🎉", "Let's meet at the station", "Is everyone ok for Sunday lunch?",
    "Just finished the book, the ending!", "Can someone send the address?", "Running late 🙈",
    "Good night 😴", "Thanks so much!", "Congratulations!! 🥳", "Where are you?", "Look at this view",
};
// Group chat subjects, one group per entry; makeChats takes five members per group from
// consecutive live people.
const std::vector<std::string> kGroupNames = {"Family 👨‍👩‍👧", "Book club", "Five-a-side Tuesdays"};

std::string numberFor(int suffix)
{
    // The four-byte buffer fits three digits and the terminator, so suffix 7 becomes 007 and the
    // number becomes +447700900007.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", suffix);
    return std::string("+447700900") + digits;
}

// Works by fixed offsets rather than parsing, so it assumes the +44 plus ten-digit shape that
// numberFor produces.
std::string nationalFor(const std::string& number)
{
    // +447700900123 -> 07700 900123
    return "0" + number.substr(3, 4) + " " + number.substr(7);
}

// Lowercases ASCII letters, then keeps only a to z and dots. O'Brien becomes obrien, and the
// non-ASCII bytes of Zoë are dropped, leaving zo.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string kept;
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || c == '.')
            kept += c;
    return kept;
}

// Folds each byte of the name into a 64-bit value by xor and then multiply, so the seed depends on
// every character and on their order.
std::uint64_t seedOf(const std::string& name)
{
    std::uint64_t seed = 1469598103934665603ULL;
    for (unsigned char c : name)
        seed = (seed ^ c) * 1099511628211ULL;
    return seed;
}

void makePeople(Random& random, DemoRecords& records)
{
    // Each first and last name pair appears exactly once before the shuffle, so the first 170
    // pairs give 170 different full names.
    std::vector<std::pair<int, int>> names;
    for (int f = 0; f < static_cast<int>(kFirstNames.size()); ++f)
        for (int l = 0; l < static_cast<int>(kLastNames.size()); ++l)
            names.emplace_back(f, l);
    random.shuffle(names);
    // 950-999 stay free for the marked records.
    std::vector<int> suffixes;
    // Suffixes come from 0 to 929 without repeats. The 170 numbers are therefore distinct, and
    // none collides with 955, which the WalOnly contact below uses.
    for (int i = 0; i < 930; ++i)
        suffixes.push_back(i);
    random.shuffle(suffixes);

    const std::string domains[] = {"example.com", "example.org", "example.net"};
    for (int i = 0; i < 170; ++i) {
        Person person;
        person.first = kFirstNames[static_cast<std::size_t>(names[static_cast<std::size_t>(i)].first)];
        person.last = kLastNames[static_cast<std::size_t>(names[static_cast<std::size_t>(i)].second)];
        person.number = numberFor(suffixes[static_cast<std::size_t>(i)]);
        person.national = nationalFor(person.number);
        // Each person takes two below(10) draws, plus one more for the email domain and one for
        // the company when those are chosen. Changing these odds changes every later record of the
        // profile.
        if (random.below(10) < 4)
            person.email = lower(person.first) + "." + lower(person.last) + "@" + domains[random.below(3)];
        if (random.below(10) < 2)
            person.company = random.pick(kCompanies);
        // The newest contacts (a SIM import, say) deleted together: whole
        // pages at the end of the data table fall free.
        if (i >= 145)
            person.fate = Fate::Deleted;
        // People 145 to 169, 25 in all, are Deleted; after the insert below they move to indices
        // 146 to 170.
        records.people.push_back(person);
    }
    // One deleted contact amid live ones: its bytes stay in a freeblock.
    // (Not among the first rows: those also linger in the table's root
    // page, which every later insert rewrites.)
    Person deleted;
    deleted.first = "Wilhelmina";
    deleted.last = "Quarrington";
    deleted.number = markers::kDeletedContactNumber;
    deleted.national = nationalFor(deleted.number);
    deleted.email = "w.quarrington@example.org";
    deleted.fate = Fate::Deleted;
    // Inserting at 100 shifts every later person by one, leaving 145 live people at indices 0 to
    // 99 and 101 to 145. The later steps refer to people by these positions.
    records.people.insert(records.people.begin() + 100, deleted);

    Person recent;
    recent.first = "Bartholomew";
    recent.last = "Fennimore";
    recent.number = numberFor(955);
    recent.national = nationalFor(recent.number);
    // Appended last, at index 171, after all the Deleted people.
    recent.fate = Fate::WalOnly;
    records.people.push_back(recent);
}

// The first of the contacts deleted as a block (not the single marked one).
int firstBulkDeleted(const DemoRecords& records)
{
    // Skips the single marked contact by its number, so with the list built above this returns
    // 146. Falls back to 0 when there is no other Deleted person.
    for (std::size_t i = 0; i < records.people.size(); ++i)
        if (records.people[i].fate == Fate::Deleted && records.people[i].number != markers::kDeletedContactNumber)
            return static_cast<int>(i);
    return 0;
}

bool isLive(const Person& person)
{
    return person.fate == Fate::Live;
}

std::vector<int> livePeople(const DemoRecords& records)
{
    // Returns indices into records.people in list order. The callers read at most live[59]
    // (calls), live[44] (SMS) and live[41] (chats), all within the 145 live people.
    std::vector<int> indices;
    for (std::size_t i = 0; i < records.people.size(); ++i)
        if (isLive(records.people[i]))
            indices.push_back(static_cast<int>(i));
    return indices;
}

void makeSms(Random& random, const DemoProfile& profile, DemoRecords& records)
{
    const std::int64_t now = profile.nowMs;
    std::vector<int> live = livePeople(records);
    // The first 45 live people each get a thread of 3 to 10 messages dated between 200 and 5 days
    // ago. Type 1 takes its body from kIncoming, type 2 from kOutgoing.
    for (int t = 0; t < 45; ++t) {
        int person = live[static_cast<std::size_t>(t)];
        int count = random.between(3, 10);
        for (int m = 0; m < count; ++m) {
            Sms sms;
            sms.person = person;
            sms.dateMs = random.between64(now - 200 * kDay, now - 5 * kDay);
            sms.type = random.below(2) ? 1 : 2;
            sms.body = sms.type == 1 ? random.pick(kIncoming) : random.pick(kOutgoing);
            records.sms.push_back(sms);
        }
    }
    // Service senders.
    for (int m = 0; m < 6; ++m) {
        Sms sms;
        sms.person = -1;
        // Even m gives the numeric sender with a verification code from 100000 to 999998; odd m
        // gives the named sender with a delivery notice. Neither has a person (-1), so address
        // carries the sender.
        sms.address = m % 2 ? "Royal Mail" : "80010";
        sms.dateMs = random.between64(now - 120 * kDay, now - 5 * kHour);
        sms.type = 1;
        sms.body = m % 2 ? "Your parcel will be delivered today between 10:15 and 11:15"
                         : "Your verification code is " + std::to_string(100000 + random.below(899999));
        records.sms.push_back(sms);
    }
    // A recent conversation, deleted together with its contact.
    int gone = firstBulkDeleted(records);
    // The 40 messages belong to the first bulk-deleted contact and start 4 days ago, one per hour.
    // Even m gives type 1, odd m type 2, and each body is taken by m modulo the size of the
    // matching list.
    for (int m = 0; m < 40; ++m) {
        Sms sms;
        sms.person = gone;
        sms.dateMs = now - 4 * kDay + m * kHour;
        sms.type = m % 2 ? 2 : 1;
        sms.body = (sms.type == 1 ? kIncoming : kOutgoing)[static_cast<std::size_t>(m) % (sms.type == 1 ? kIncoming.size() : kOutgoing.size())];
        sms.fate = Fate::Deleted;
        records.sms.push_back(sms);
    }
    Sms marked;
    marked.person = live[3];
    marked.dateMs = now - 100 * kDay;
    marked.type = 1;
    marked.body = markers::kDeletedSmsText;
    marked.fate = Fate::Deleted;
    records.sms.push_back(marked);

    for (int m = 0; m < 4; ++m) {
        Sms recent;
        recent.person = live[static_cast<std::size_t>(m)];
        // The four WalOnly messages are dated 50, 40, 30 and 20 minutes before now; m == 3 carries
        // the marker text.
        recent.dateMs = now - (50 - m * 10) * kMinute;
        recent.type = 1;
        recent.body = m == 3 ? std::string(markers::kWalOnlySmsText) : random.pick(kIncoming);
        recent.fate = Fate::WalOnly;
        records.sms.push_back(recent);
    }
    // Sorts by date only; stable_sort keeps messages with equal dates in the order they were
    // added.
    std::stable_sort(records.sms.begin(), records.sms.end(),
                     [](const Sms& a, const Sms& b) { return a.dateMs < b.dateMs; });
}

void makeCalls(Random& random, const DemoProfile& profile, DemoRecords& records)
{
    const std::int64_t now = profile.nowMs;
    std::vector<int> live = livePeople(records);
    auto addCall = [&](int person, const std::string& number, std::int64_t date, Fate fate) {
        Call call;
        call.person = person;
        call.number = number;
        call.dateMs = date;
        int roll = random.below(20);
        // roll 0 to 7 gives type 1, 8 to 14 type 2, 15 to 18 type 3 and 19 type 5, that is 8, 7, 4
        // and 1 chances in 20. Only types 1 and 2 get a duration, from 4 to 1800 s.
        call.type = roll < 8 ? 1 : roll < 15 ? 2 : roll < 19 ? 3 : 5;
        call.durationSec = (call.type == 1 || call.type == 2) ? random.between(4, 1800) : 0;
        call.fate = fate;
        records.calls.push_back(call);
    };
    for (int c = 0; c < 200; ++c) {
        // One live call in five goes to a random +441632960 number with no person; the rest go to
        // one of the first 60 live people.
        std::int64_t date = random.between64(now - 90 * kDay, now - 2 * kHour);
        if (random.below(5) == 0) {
            char unknown[32];
            std::snprintf(unknown, sizeof unknown, "+441632960%03d", random.below(1000));
            addCall(-1, unknown, date, Fate::Live);
        } else {
            int person = live[static_cast<std::size_t>(random.below(60))];
            addCall(person, records.people[static_cast<std::size_t>(person)].number, date, Fate::Live);
        }
    }
    // Old calls cleared from the log in one go.
    for (int c = 0; c < 40; ++c) {
        // The 40 cleared calls start 120 days ago and are spaced 5 hours apart, so they span about
        // 8 days.
        int person = live[static_cast<std::size_t>(random.below(60))];
        addCall(person, records.people[static_cast<std::size_t>(person)].number, now - 120 * kDay + c * 5 * kHour,
                Fate::Deleted);
    }
    addCall(-1, markers::kDeletedCallNumber, now - 70 * kDay, Fate::Deleted);
    // addCall has already drawn a type and duration for this call. They are replaced here, but the
    // draws still happened, so later records stay the same.
    records.calls.back().type = 1;
    records.calls.back().durationSec = 312;
    addCall(-1, markers::kWalOnlyCallNumber, now - 20 * kMinute, Fate::WalOnly);
    addCall(live[0], records.people[static_cast<std::size_t>(live[0])].number, now - 40 * kMinute, Fate::WalOnly);
    std::stable_sort(records.calls.begin(), records.calls.end(),
                     [](const Call& a, const Call& b) { return a.dateMs < b.dateMs; });
}

void makeChats(Random& random, const DemoProfile& profile, DemoRecords& records)
{
    const std::int64_t now = profile.nowMs;
    std::vector<int> live = livePeople(records);
    // The 10 private chats take every second live person from live[0] to live[18] and are created
    // one day apart, starting 400 days ago.
    for (int c = 0; c < 10; ++c) {
        Chat chat;
        chat.members = {live[static_cast<std::size_t>(c * 2)]};
        chat.createdMs = now - 400 * kDay + c * kDay;
        records.chats.push_back(chat);
    }
    for (std::size_t g = 0; g < kGroupNames.size(); ++g) {
        Chat chat;
        chat.group = true;
        chat.subject = kGroupNames[g];
        for (int m = 0; m < 5; ++m)
            chat.members.push_back(live[static_cast<std::size_t>(20 + static_cast<int>(g) * 5 + m)]);
        chat.createdMs = now - 500 * kDay + static_cast<std::int64_t>(g) * kDay;
        records.chats.push_back(chat);
    }
    // Counted before the deleted chat is appended, so random messages go only to the 13 live
    // chats.
    const int chatCount = static_cast<int>(records.chats.size());
    for (int i = 0; i < 280; ++i) {
        ChatMessage message;
        message.chat = random.below(chatCount);
        const Chat& chat = records.chats[static_cast<std::size_t>(message.chat)];
        // Two messages in five come from the owner and leave sender unset; the others pick a
        // sender among the chat's members.
        message.fromMe = random.below(5) < 2;
        if (!message.fromMe)
            message.sender = chat.members[static_cast<std::size_t>(random.below(static_cast<int>(chat.members.size())))];
        message.timestampMs = random.between64(now - 150 * kDay, now - 5 * kDay);
        message.text = random.below(3) ? random.pick(kChatTexts) : (message.fromMe ? random.pick(kOutgoing) : random.pick(kIncoming));
        records.chatMessages.push_back(message);
    }
    // A whole private chat the owner deleted.
    Chat deletedChat;
    // Appended as chat 13, with live[41], who is in no other chat. Its 40 messages come every 2
    // hours from 4 days ago, every third one from the owner, and (1) to (40) is appended to each
    // so no two texts match.
    deletedChat.members = {live[41]};
    deletedChat.createdMs = now - 30 * kDay;
    deletedChat.fate = Fate::Deleted;
    records.chats.push_back(deletedChat);
    for (int m = 0; m < 40; ++m) {
        ChatMessage message;
        message.chat = static_cast<int>(records.chats.size()) - 1;
        message.fromMe = m % 3 == 0;
        if (!message.fromMe)
            message.sender = live[41];
        message.timestampMs = now - 4 * kDay + m * 2 * kHour;
        message.text = kChatTexts[static_cast<std::size_t>(m) % kChatTexts.size()] + " (" + std::to_string(m + 1) + ")";
        message.fate = Fate::Deleted;
        records.chatMessages.push_back(message);
    }
    ChatMessage marked;
    // Sits in chat 0, sent by its only member, 100 days ago.
    marked.chat = 0;
    marked.sender = records.chats[0].members[0];
    marked.timestampMs = now - 100 * kDay;
    marked.text = markers::kDeletedWhatsAppText;
    marked.fate = Fate::Deleted;
    records.chatMessages.push_back(marked);
    for (int m = 0; m < 5; ++m) {
        ChatMessage recent;
        // The five WalOnly messages go to chats 0, 1, 2, 0 and 1, from 30 down to 10 minutes
        // before now. Only m == 1 is from the owner, and m == 4 carries the marker.
        recent.chat = m % 3;
        recent.fromMe = m == 1;
        if (!recent.fromMe)
            recent.sender = records.chats[static_cast<std::size_t>(recent.chat)].members[0];
        recent.timestampMs = now - (30 - m * 5) * kMinute;
        recent.text = m == 4 ? std::string(markers::kWalOnlyWhatsAppText) : random.pick(kChatTexts);
        recent.fate = Fate::WalOnly;
        records.chatMessages.push_back(recent);
    }
    std::stable_sort(records.chatMessages.begin(), records.chatMessages.end(),
                     [](const ChatMessage& a, const ChatMessage& b) { return a.timestampMs < b.timestampMs; });
    // Every 7th live message from the 4th on carries an attachment, from
    // the newest back, so the attachments are spread over recent weeks.
    int liveSeen = 0, attached = 0;
    // Walking from newest to oldest, the 4th, 11th, 18th and so on newest live messages get
    // attachments 0, 1, 2 and onward, so attachment 0 is the most recent. The walk stops once
    // kWhatsAppAttachments are handed out. Deleted and WalOnly messages never get one, and
    // placeMedia dates each file from this message.
    for (auto it = records.chatMessages.rbegin(); it != records.chatMessages.rend() && attached < kWhatsAppAttachments; ++it) {
        if (it->fate != Fate::Live)
            continue;
        // liveSeen is read before it is incremented, so the newest live message counts as 0 and
        // the fourth one hits 3.
        if (liveSeen++ % 7 == 3)
            it->attachment = attached++;
    }
}

}  // namespace

std::string whatsAppJid(const std::string& number)
{
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits + "@s.whatsapp.net";
}

// makePeople must run first, because the other steps look people up by index. All four draw from
// the same Random, so changing their order changes every profile's records.
DemoRecords makeRecords(const DemoProfile& profile)
{
    Random random(seedOf(profile.name));
    DemoRecords records;
    makePeople(random, records);
    makeSms(random, profile, records);
    makeCalls(random, profile, records);
    makeChats(random, profile, records);
    return records;
}

}  // namespace phonesim::demo
