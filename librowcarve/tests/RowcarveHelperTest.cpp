// The routines every carver shares, the entry points' common steps, and the
// overflow-chain reader the message carver uses in place of
// getOverFlowPageData.
#include "AnchorWindow.h"
#include "CarveParts.h"
#include "Carvers.h"
#include "DateTexts.h"
#include "OverflowChains.h"
#include "ResultArray.h"
#include "SerialTypes.h"
#include "TextArena.h"
#include "CarveFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>

#include <unistd.h>

using namespace carvetest;

namespace {

// One row of the serial-type table: the varint's bytes, the decoded serial type, its content size
// in bytes, the varint's length, its constant and whether it is flagged bad. In the cases below,
// constant is -1 for type 0, is 0 and 1 for types 8 and 9, and is -2 otherwise; every bad case has
// a content size of INT32_MAX.
struct SerialTypeCase {
    std::vector<unsigned char> bytes;
    uint32_t serialType;
    int32_t contentSize, typeBytes, constant;
    bool bad;
};

// Worked examples: {0x81, 0x00} is 1·128 + 0 = 128, an even type of at least 12, so (128 − 12) / 2
// = 58 content bytes. {0xFF, 0xFF, 0x7F} is 127·16384 + 127·128 + 127 = 2097151, which is odd, so
// (2097151 − 13) / 2 = 1048569. Types 5, 6 and 7 take 6, 8 and 8 bytes.
TEST(SerialTypeDecoding, MatchesTheTable) {
    const SerialTypeCase cases[] = {
        {{0x00}, 0, 0, 1, -1, false},          {{0x01}, 1, 1, 1, -2, false},
        {{0x04}, 4, 4, 1, -2, false},          {{0x05}, 5, 6, 1, -2, false},
        {{0x06}, 6, 8, 1, -2, false},          {{0x07}, 7, 8, 1, -2, false},
        {{0x08}, 8, 0, 1, 0, false},           {{0x09}, 9, 0, 1, 1, false},
        {{0x0A}, 10, INT32_MAX, 1, -2, true},  {{0x0B}, 11, INT32_MAX, 1, -2, true},
        {{0x0C}, 12, 0, 1, -2, false},         {{0x0D}, 13, 0, 1, -2, false},
        {{0x0E}, 14, 1, 1, -2, false},         {{0x0F}, 15, 1, 1, -2, false},
        {{0x7F}, 127, 57, 1, -2, false},       {{0x81, 0x00}, 128, 58, 2, -2, false},
        {{0x80, 0x0C}, 12, 0, 2, -2, false},   {{0x80, 0x05}, 5, INT32_MAX, 2, -2, true},
        {{0x81, 0x80, 0x00}, 16384, 8186, 3, -2, false},
        {{0xFF, 0xFF, 0x7F}, 2097151, 1048569, 3, -2, false},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> bytes = c.bytes;
        // Eight zero bytes are appended so that any read past the varint's last byte stays inside
        // the vector.
        bytes.resize(bytes.size() + 8, 0);
        const SqlCellTypeInfo info = analyzeTypeInfo(bytes.data());
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(c.serialType, info.serialType);
        EXPECT_EQ(c.contentSize, info.contentSize);
        EXPECT_EQ(c.typeBytes, info.typeBytes);
        EXPECT_EQ(c.constant, info.constant);
        EXPECT_EQ(c.bad, info.bad);
        // The carvers' own decoder agrees wherever they can use the result.
        const SqlCellTypeInfo internal = rowcarve::decodeSerialType(bytes.data());
        // Only four fields are compared between the two decoders; constant is checked against the
        // table for analyzeTypeInfo alone.
        EXPECT_EQ(info.serialType, internal.serialType);
        EXPECT_EQ(info.contentSize, internal.contentSize);
        EXPECT_EQ(info.typeBytes, internal.typeBytes);
        EXPECT_EQ(info.bad, internal.bad);
    }
}

TEST(SerialTypeDecoding, VeryLongVarintsAreReadToTheEndButNeverAdmittedByACarver) {
    // 300 bytes with the high bit set, then 0x01, form a 301-byte varint. analyzeTypeInfo counts
    // all of it, while the carvers' decoder must flag it bad and report a length beyond any header
    // limit.
    std::vector<unsigned char> bytes(300, 0xFF);
    bytes.push_back(0x01);
    bytes.resize(bytes.size() + 8, 0);
    EXPECT_EQ(301, analyzeTypeInfo(bytes.data()).typeBytes);
    const SqlCellTypeInfo internal = rowcarve::decodeSerialType(bytes.data());
    EXPECT_TRUE(internal.bad);
    EXPECT_GT(internal.typeBytes, 82);  // above every carver's header limit
}

TEST(IntegerRoutines, TwoBytesAreBigEndian) {
    // The first argument is the high byte: 1·256 + 2 = 258.
    EXPECT_EQ(258, transfer2ByteToDecimal(1, 2));
    EXPECT_EQ(65535, transfer2ByteToDecimal(0xFF, 0xFF));
    EXPECT_EQ(0, transfer2ByteToDecimal(0, 0));
}

TEST(TimeTexts, DurationIsHoursMinutesSecondsUnwrapped) {
    // Hours are not wrapped at 24: 65535 s is 18 h 12 min 15 s, and 360000 s prints as 100:00:00.
    // 3725 s is 1 h 2 min 5 s.
    const std::pair<int32_t, const char *> cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {65535, "18:12:15"}, {360000, "100:00:00"}};
    for (const auto &[seconds, expected] : cases) {
        char text[260] = {};
        strTimeFromSecond(text, seconds);
        EXPECT_STREQ(expected, text) << seconds;
    }
}

struct DateCase {
    std::vector<unsigned char> bytes;
    const char *expected;  // nullptr: text left untouched
    // The expected return value: 1 when the input is not six bytes long, 0 otherwise, even when
    // the value is too large to print.
    int result;
};

// The six bytes are a big-endian count of milliseconds since the epoch. Values of 10^13 and above,
// and any length other than six, leave the text as it was; only a wrong length changes the return
// value. The expected texts are the UTC reading of each value, so these cases assume the process
// runs in a UTC zone.
TEST(TimeTexts, DateIsSixBytesOfMillisecondsBelowTenToTheThirteenth) {
    const DateCase cases[] = {
        {{0x01, 0x3F, 0x71, 0x92, 0x98, 0x00}, "2013-06-23 15:06:40", 0},  // 1,372,000,000,000
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "1970-01-01 00:00:00", 0},
        {{0x09, 0x18, 0x4E, 0x72, 0x9F, 0xFF}, "2286-11-20 17:46:39", 0},  // 10^13 - 1
        {{0x09, 0x18, 0x4E, 0x72, 0xA0, 0x00}, nullptr, 0},                // 10^13
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr, 0},
        {{0x01, 0x3F, 0x71, 0x92, 0x98}, nullptr, 1},                      // five bytes
        {{0x00, 0x01, 0x3F, 0x71, 0x92, 0x98, 0x00}, nullptr, 1},          // seven bytes
    };
    for (const auto &c : cases) {
        char text[260] = "untouched";
        EXPECT_EQ(c.result, strTimeFromTimestampAndroid(text, c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        EXPECT_STREQ(c.expected ? c.expected : "untouched", text) << testing::PrintToString(c.bytes);
    }
}

TEST(TimeTexts, DateIsLocalTime) {
    // The caller's TZ is saved as a string, since the pointer from getenv may not stay valid after
    // setenv. "IST-5:30" is a POSIX zone 5 h 30 min ahead of UTC.
    const char *saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    setenv("TZ", "IST-5:30", 1);
    tzset();
    const unsigned char bytes[] = {0x01, 0x3F, 0x71, 0x92, 0x98, 0x00};
    char text[260] = {};
    strTimeFromTimestampAndroid(text, bytes, 6);
    // The zone is put back right after the one conversion and before the check, so a failing check
    // does not leave the process in the test zone.
    if (saved) setenv("TZ", restore.c_str(), 1); else unsetenv("TZ");
    tzset();
    // 15:06:40 UTC plus 5 h 30 min gives 20:36:40 on the same day.
    EXPECT_STREQ("2013-06-23 20:36:40", text);
}

// A file of 64-byte pages; pages[i] is page i + 1 as (next page, fill byte).
std::string chainFile(const std::vector<std::pair<uint32_t, char>> &pages, int pageSize = 64) {
    // Each page is pageSize bytes of its fill byte, with the first four bytes overwritten by the
    // next page number, most significant byte first. With 64-byte pages, 60 payload bytes follow
    // the link.
    std::string file;
    for (const auto &[next, fill] : pages) {
        std::string page(static_cast<size_t>(pageSize), fill);
        page[0] = static_cast<char>(next >> 24);
        page[1] = static_cast<char>(next >> 16);
        page[2] = static_cast<char>(next >> 8);
        page[3] = static_cast<char>(next);
        file += page;
    }
    return file;
}

// One query: the first page, the byte count wanted, the expected result and, on success, one fill
// byte for each payload expected in the destination.
struct ChainCase {
    const char *what;
    uint32_t first;
    int64_t wanted;
    bool ok;
    std::string copied;  // fill bytes of the payloads copied, one per page
};

// Whole 60-byte payloads are copied, so a wanted length of 61 copies 120 bytes from two pages. The
// loop 5 -> 5 with 200 wanted stops after ceil(200 / 60) = 4 copies. A link past the six pages
// fails only if the wanted length was not reached before it is followed, so page 4 with 60 wanted
// succeeds.
TEST(OverflowChains, CopyWholePayloadsUntilTheEndMarkOrTheWantedLength) {
    // Page 1 is the database header page; 2 -> 3 -> 0; 4 -> 9 (outside);
    // 5 -> 5 (a loop); 6 -> 2.
    const std::string file = chainFile({{0, 'h'}, {3, 'a'}, {0, 'b'}, {9, 'c'}, {5, 'd'}, {2, 'e'}});
    const ChainCase cases[] = {
        {"whole chain", 2, 1000, true, "ab"},
        {"wanted reached after the first page", 2, 60, true, "a"},
        {"wanted reached inside the second page", 2, 61, true, "ab"},
        {"first page 0 copies nothing", 0, 100, true, ""},
        {"wanted 0 copies nothing", 2, 0, true, ""},
        {"negative wanted copies nothing", 2, -5, true, ""},
        {"next page outside the file", 4, 1000, false, ""},
        {"next page outside, wanted met first", 4, 60, true, "c"},
        {"first page outside the file", 7, 10, false, ""},
        {"a loop ends at the wanted length", 5, 200, true, "dddd"},
        {"a chain joining another", 6, 1000, true, "eab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> destination(2000, 0);
        const bool ok = getOverFlowPageData(reinterpret_cast<const unsigned char *>(file.data()),
                                            static_cast<int64_t>(file.size()), c.first, 64, destination.data(),
                                            c.wanted);
        EXPECT_EQ(c.ok, ok);
        if (!ok) continue;
        std::string expected;
        // Sixty fill bytes per copied page; the byte after them must still be zero, showing
        // nothing more was written.
        for (char fill : c.copied) expected += std::string(60, fill);
        EXPECT_EQ(expected, std::string(destination.begin(), destination.begin() + static_cast<long>(expected.size())));
        EXPECT_EQ(0, destination[expected.size()]);
    }
}

TEST(OverflowChains, PagesWithoutPayloadFail) {
    // With 4-byte pages the link fills the whole page and leaves no payload. A page size of 0 is
    // refused too, although the wanted length is positive.
    const std::string file = chainFile({{1, 'x'}}, 4);
    unsigned char destination[64] = {};
    EXPECT_FALSE(getOverFlowPageData(reinterpret_cast<const unsigned char *>(file.data()), 4, 1, 4, destination, 10));
    EXPECT_FALSE(getOverFlowPageData(reinterpret_cast<const unsigned char *>(file.data()), 4, 1, 0, destination, 10));
}

// The message carver asks a memoising reader instead of copying each chain;
// on random page graphs it must agree with getOverFlowPageData exactly.
TEST(OverflowChains, MemoisedReaderAgreesWithTheCopyingOne) {
    // A fixed seed makes each of the 200 rounds repeatable; a failing round and query are named in
    // the assertion message.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int pageCount = 1 + static_cast<int>(random() % 12);
        std::vector<std::pair<uint32_t, char>> pages;
        for (int p = 0; p < pageCount; ++p)
            pages.push_back({static_cast<uint32_t>(random() % (pageCount + 3)), static_cast<char>('a' + p)});
        std::string bytes = chainFile(pages);
        // Up to 39 extra bytes leave a partial page at the end of the file.
        bytes.append(static_cast<size_t>(random() % 40), 'z');  // a partial last page
        // mkstemp makes a unique path. The descriptor is closed at once, writeFile fills the file,
        // and the file is deleted after loading, so the queries read only the loaded image.
        char path[] = "/tmp/rowcarve-chain-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        writeFile(path, bytes);
        rowcarve::FileImage image;
        ASSERT_TRUE(image.load(path));
        std::remove(path);
        rowcarve::OverflowChains chains(image, 64);
        for (int query = 0; query < 20; ++query) {
            // First pages include 0 and pageCount + 1; the latter lies past the whole pages and
            // lands on the partial page when one was appended.
            const uint32_t first = static_cast<uint32_t>(random() % (pageCount + 2));
            // Wanted lengths run from -10 to 789, covering negative, zero and multi-page requests.
            const int64_t wanted = static_cast<int64_t>(random() % 800) - 10;
            std::vector<unsigned char> reference(2000, 0);
            const bool ok = getOverFlowPageData(image.bytes(), image.length(), first, 64, reference.data(), wanted);
            // readable must give the copying reader's verdict for every wanted length,
            // non-positive ones included.
            ASSERT_EQ(ok, chains.readable(first, wanted)) << "round " << round << " first " << first << " wanted " << wanted;
            // Contents are compared only where the reference succeeded and was asked for
            // something.
            if (!ok || wanted <= 0) continue;
            // copyPrefix is checked on at most 500 bytes, a length that often ends inside a page,
            // against the start of the reference copy.
            const int64_t prefix = wanted < 500 ? wanted : 500;
            std::vector<unsigned char> copied(2000, 0);
            chains.copyPrefix(first, copied.data(), prefix);
            ASSERT_TRUE(std::equal(copied.begin(), copied.begin() + prefix, reference.begin()));
        }
    }
}

// Everything the three carves return for a file under the options, as text.
std::vector<std::string> everything(const std::string &path, const rowcarve::CarveOptions &options = {}) {
    // Six (ROM, version) pairs each run the message and call carves, then one contact carve runs
    // at 4.4. Records become text in a fixed order, so two option sets give equal vectors only
    // when every record and its position agree.
    std::vector<std::string> out;
    const std::pair<AndroidROM, double> selections[] = {
        {ROM_OTHER, 4.4}, {ROM_HUAWEI, 4.2}, {ROM_HUAWEI, 5.1}, {ROM_SAMSUNG, 4.2}, {ROM_SAMSUNG, 4.5}, {ROM_SAMSUNG, 6.0}};
    for (const auto &[rom, version] : selections) {
        SmsInfo *sms = nullptr;
        int smsCount = 0;
        EXPECT_EQ(0, rowcarve::searchSms(options, version, rom, path.c_str(), &sms, &smsCount));
        // The printed record is followed by the raw body text, so the stored body bytes are
        // compared as well.
        for (const SmsInfo &s : std::span(sms, static_cast<size_t>(smsCount)))
            out.push_back(testing::PrintToString(Sms{textOrNull(s.address), textOrNull(s.date), textOrNull(s.body),
                                                     s.type, s.lengthMismatch}) + textOrNull(s.body));
        // Each array is freed with its returned count only after its texts have been copied into
        // out.
        freeSmsAnalysisData(sms, smsCount);
        CallHistoryInfo *calls = nullptr;
        int callCount = 0;
        EXPECT_EQ(0, rowcarve::searchCallHistory(options, version, rom, path.c_str(), &calls, &callCount));
        for (const CallHistoryInfo &c : std::span(calls, static_cast<size_t>(callCount)))
            out.push_back(testing::PrintToString(Call{textOrNull(c.number), textOrNull(c.date), textOrNull(c.duration),
                                                      textOrNull(c.name), textOrNull(c.location), c.type}));
        freeCallHistoryAnalysisData(calls, callCount);
    }
    ContactInfo *contacts = nullptr;
    int contactCount = 0;
    EXPECT_EQ(0, rowcarve::searchContacts(options, 4.4, ROM_OTHER, path.c_str(), &contacts, &contactCount));
    for (const ContactInfo &c : std::span(contacts, static_cast<size_t>(contactCount)))
        out.push_back(testing::PrintToString(
            Contact{textOrNull(c.name), textOrNull(c.kind3Text), textOrNull(c.phone), textOrNull(c.email)}));
    freeContactAnalysisData(contacts, contactCount);
    return out;
}

// A file of real rows in every layout, damaged copies of them, and noise
// made to trip the varint walks: runs of high-bit bytes before 5s, runs of
// 8s and 9s, and the one-byte types the rules look at.
std::string mixedFile(TempDir &dir) {
    // Each of two rounds builds a fresh database with 1024-byte pages. It holds the 16-column and
    // then the 18-column message layout, the 26-column call layout, the contacts data table and
    // one Samsung call layout (55, then 71 columns). Each table gets 30 rows, and the file's bytes
    // are appended.
    std::string bytes;
    const std::string samsungCalls[] = {callsLayout(55).createSql(), callsLayout(71).createSql()};
    for (int round = 0; round < 2; ++round) {
        const std::string path = dir.file("part.db");
        // The previous round's file is deleted so that the second round starts from an empty
        // database.
        std::remove(path.c_str());
        {
            Database db(path, 1024);
            db.exec(smsLayout(round == 0 ? 16 : 18).createSql());
            db.exec(callsLayout(26).createSql());
            db.exec(contactsDataSql());
            db.exec(samsungCalls[round]);
            for (int i = 0; i < 30; ++i) {
                const std::string n = std::to_string(5550100 + i);
                db.exec("INSERT INTO sms (thread_id,address,date,date_sent,read,status,type,body) VALUES (" +
                        std::to_string(i % 4 + 1) + ",'" + n + "'," + std::to_string(1372000000000 + i * 1000) +
                        ",0,1,-1," + std::to_string(1 + i % 2) + ",'body " + n + "')");
                db.exec("INSERT INTO calls (number,date,duration,type,new,name,countryiso,photo_id) VALUES ('" + n + "'," +
                        std::to_string(1372000000000 + i) + "," + std::to_string(i * 7) + ",1,0,'N" + n + "','US',0)");
                db.exec("INSERT INTO data (mimetype_id,raw_contact_id,data1) VALUES (" + std::to_string(1 + i % 8) + "," +
                        std::to_string(i % 9) + ",'v" + n + "')");
                db.exec("INSERT INTO logs (number,presentation,date,duration,type,new,name,countryiso,geocoded_location)"
                        " VALUES ('" + n + "',1," + std::to_string(1372000000000 + i * 977) + "," +
                        std::to_string(i * 3) + "," + std::to_string(1 + i % 3) + ",0,'S" + n + "','KR','Seoul')");
            }
        }
        bytes += readFile(path);
    }
    std::mt19937 random(11);
    std::string damaged = bytes;
    // 3000 bytes are overwritten with values below 16, each of which is also a one-byte serial
    // type.
    for (int i = 0; i < 3000; ++i) damaged[random() % damaged.size()] = static_cast<char>(random() % 16);
    std::string noise(20000, '\0');
    // About three bytes in four are below 16; the rest can be any byte.
    for (char &c : noise) c = static_cast<char>(random() % 4 ? random() % 16 : random());
    const unsigned char alphabet[] = {0x80, 0x81, 0xFF, 0x05, 0x05, 0x08, 0x09, 0x09, 0x00, 0x01, 0x0D,
                                      0x0E, 0x11, 0x13, 0x17, 0x1B, 0x0A, 0x0C, 0x03, 0x06};
    std::string varints(40000, '\0');
    // The alphabet lists 0x05 and 0x09 twice, making them twice as likely as each other entry.
    for (char &c : varints) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
    // The real rows appear twice, at the start and at the end, around the damaged copy, the noise
    // and the varints.
    return bytes + damaged + noise + varints + bytes;
}

// Skipping offsets without an anchor must not change any result: compare
// with testing every offset, on real rows, damaged rows and noise.
TEST(AnchorWindows, SkipNothingThatWouldBeFound) {
    TempDir dir;
    const std::string path = dir.file("mixed.db");
    writeFile(path, mixedFile(dir));

    const std::vector<std::string> skipping = everything(path);
    rowcarve::CarveOptions everyOffset;
    everyOffset.everyOffset = true;
    const std::vector<std::string> every = everything(path, everyOffset);
    // Requiring more than 300 records keeps the comparison from passing on two empty results.
    EXPECT_GT(skipping.size(), 300u);
    EXPECT_EQ(every, skipping);
}

// A file carved in parts on several threads gives what one pass gives,
// whatever the cuts: records in the same order, every contact folded alike.
TEST(CarveParts, PartedCarveEqualsOnePass) {
    TempDir dir;
    const std::string path = dir.file("mixed.db");
    writeFile(path, mixedFile(dir));
    rowcarve::CarveOptions onePart;
    // 2^40 bytes, about 1.1 TB, is more than the file holds, so the carve runs as a single part.
    onePart.minPartBytes = int64_t{1} << 40;
    const std::vector<std::string> onePass = everything(path, onePart);
    // Part sizes of 997 and 30011 bytes do not divide the page sizes, and one size is 4096; with
    // at most seven parts, the cuts fall at different offsets each time.
    for (const int64_t partBytes : {997, 4096, 30011}) {
        rowcarve::CarveOptions parted;
        parted.minPartBytes = partBytes;
        parted.maxParts = 7;
        EXPECT_EQ(onePass, everything(path, parted)) << "parts of at least " << partBytes << " bytes";
    }
}

// The carvers' clock gives localtime_r's fields in zones with half- and
// quarter-hour offsets, daylight saving of 30 and 60 minutes, and (when
// the system has it) a zone counting leap seconds.
TEST(LocalClock, AgreesWithLocaltime) {
    const char *saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    // The zones cover UTC, a 1 h zone with daylight saving, a 3 h 30 min offset, a 5 h 45 min
    // offset, a 10 h 30 min zone whose daylight time adds 30 minutes, and a 5 h zone with explicit
    // 02:00 switch times.
    std::vector<std::string> zones = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NST3:30NDT,M3.2.0,M11.1.0",
                                      "<+0545>-5:45", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                                      "EST5EDT,M3.2.0/2,M11.1.0/2"};
    // Compiled zone files are added only when they are readable; with the leading colon, glibc
    // takes TZ as a file path.
    for (const char *file : {"/usr/share/zoneinfo/right/UTC", "/usr/share/zoneinfo/Europe/Berlin"})
        if (access(file, R_OK) == 0) zones.push_back(std::string(":") + file);
    std::mt19937_64 random(5);
    for (const std::string &zone : zones) {
        setenv("TZ", zone.c_str(), 1);
        tzset();
        // A new clock is built after each tzset, for the zone just set.
        rowcarve::LocalClock clock;
        std::vector<int64_t> moments;
        // 20000 random instants from 0 to just under 10^10 s, which reaches late 2286.
        for (int i = 0; i < 20000; ++i) moments.push_back(static_cast<int64_t>(random() % 10000000000ULL));
        // Every 61 s through 2013 and around its clock changes.
        for (int64_t t = 1356998400; t < 1388534400; t += 61) moments.push_back(t);
        int mismatches = 0;
        for (const int64_t t : moments) {
            // Only the six date and time fields are compared; weekday, day of year and the
            // daylight flag are not.
            struct tm expected {}, actual {};
            const time_t asTime = static_cast<time_t>(t);
            ASSERT_NE(nullptr, localtime_r(&asTime, &expected));
            ASSERT_TRUE(clock.toLocal(t, actual));
            if (expected.tm_year != actual.tm_year || expected.tm_mon != actual.tm_mon ||
                expected.tm_mday != actual.tm_mday || expected.tm_hour != actual.tm_hour ||
                expected.tm_min != actual.tm_min || expected.tm_sec != actual.tm_sec) {
                // Only the first four mismatches are reported one by one; the total is checked
                // after the loop.
                if (++mismatches < 5) ADD_FAILURE() << zone << " at " << t;
            }
        }
        EXPECT_EQ(0, mismatches) << zone;
    }
    // The caller's zone is restored after all zones have run, including the case where TZ was
    // unset.
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The texts' arena: zero-filled blocks stay zero-filled after a rewind over
// dirty bytes, a rewind gives back blocks started after the mark, and an
// adopted arena's texts stay readable until release.
TEST(TextArena, RewindAdoptAndZeroFill) {
    rowcarve::TextArena texts;
    // These 100 bytes come before the mark and must survive the rewind.
    char *first = texts.allocate(100);
    std::memset(first, 'x', 100);
    // The mark is taken after the first allocation, so the 1000-byte allocation that follows is
    // given back by the rewind.
    const rowcarve::TextArena::Mark mark = texts.mark();
    char *dirty = texts.allocate(1000);
    std::memset(dirty, 'y', 1000);
    // Far more than one block: the rewind must give all of it back.
    for (int i = 0; i < 3000; ++i) std::memset(texts.allocate(4000), 'z', 4000);
    texts.rewind(mark);
    // Asking for zero fill on reused bytes must clear the 'y' bytes left there, and the blocks
    // from the 3000 × 4000 = 12,000,000 bytes after the mark must be returned too.
    char *zeroed = texts.allocate(1000, true);
    EXPECT_EQ(dirty, zeroed);  // the same bytes again
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 1000, [](char c) { return c == 0; }));
    EXPECT_EQ('x', first[99]);

    rowcarve::TextArena other;
    // After adopt, this text from the other arena must still be readable through its old pointer.
    char *kept = other.allocate(5);
    std::memcpy(kept, "kept", 5);
    texts.adopt(other);
    EXPECT_STREQ("kept", kept);
    char *after = texts.allocate(6000000, true);  // a block of its own
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(0, after[5999999]);
    // After release the arena has no current block, which mark reports as a null block.
    texts.release();
    EXPECT_EQ(nullptr, texts.mark().block);
}

// Each test gets its own temporary directory.
class EntryPoints : public testing::Test {
protected:
    TempDir dir;
};

// Version 3.9 is below 4, so each entry point returns 0 with an allocated but empty array, which
// the caller still frees.
TEST_F(EntryPoints, BelowVersionFourAnArrayIsMadeAndNothingCarved) {
    const std::string path = dir.file("sms.db");
    // Bytes every carver would accept at version 4.4.
    writeFile(path, std::string(16, '\0') +
                        recordSegment({integer(1), text("5"), null(), integer(1372000000000), integer(0), integer(0),
                                       integer(1), integer(-1), integer(1), integer(0), null(), text("hi"), null(),
                                       integer(0), integer(0), integer(1)}));
    // At 4.4 the same bytes give one message, so the empty results below come from the version
    // alone.
    ASSERT_EQ(1u, carveSms(path, 4.4, ROM_OTHER).size());
    {
        SmsInfo *records = nullptr;
        int count = 0;
        EXPECT_EQ(0, searchSmsDeleteData(3.9, ROM_OTHER, path.c_str(), &records, &count));
        EXPECT_NE(nullptr, records);
        EXPECT_EQ(0, count);
        freeSmsAnalysisData(records, count);
    }
    {
        ContactInfo *records = nullptr;
        int count = 0;
        EXPECT_EQ(0, searchContactDeleteData(3.9, ROM_OTHER, path.c_str(), &records, &count));
        EXPECT_NE(nullptr, records);
        EXPECT_EQ(0, count);
        freeContactAnalysisData(records, count);
    }
    {
        CallHistoryInfo *records = nullptr;
        int count = 0;
        EXPECT_EQ(0, searchCallHistoryDeleteData(3.9, ROM_SAMSUNG, path.c_str(), &records, &count));
        EXPECT_NE(nullptr, records);
        EXPECT_EQ(0, count);
        freeCallHistoryAnalysisData(records, count);
    }
}

// Every entry point returns 1 for path, leaves its arguments alone and
// prints "open file error:" with the reason.
void expectEveryEntryPointRefuses(const std::string &path, const std::string &reason) {
    // stderr is captured across all three calls and checked once at the end for the message with
    // its reason.
    testing::internal::CaptureStderr();
    ContactInfo *contacts = nullptr;
    int count = 0;
    // A refusal returns 1 and leaves the out pointer null and the count at 0.
    EXPECT_EQ(1, searchContactDeleteData(4.4, ROM_OTHER, path.c_str(), &contacts, &count));
    EXPECT_EQ(nullptr, contacts);
    EXPECT_EQ(0, count);
    freeContactAnalysisData(contacts, count);  // accepted after a failure

    CallHistoryInfo *calls = nullptr;
    EXPECT_EQ(1, searchCallHistoryDeleteData(4.4, ROM_OTHER, path.c_str(), &calls, &count));
    EXPECT_EQ(nullptr, calls);
    freeCallHistoryAnalysisData(calls, count);

    SmsInfo *sms = nullptr;
    EXPECT_EQ(1, searchSmsDeleteData(4.4, ROM_OTHER, path.c_str(), &sms, &count));
    EXPECT_EQ(nullptr, sms);
    EXPECT_EQ(0, count);
    freeSmsAnalysisData(sms, count);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("open file error: " + reason));
}

TEST_F(EntryPoints, AFileThatCannotBeOpenedReturnsOneAndLeavesTheArgumentsAlone) {
    // A path ending in '/' names the directory itself and must fail with "Is a directory"; the
    // missing file fails with "No such file".
    for (const std::string &path : {dir.file("missing.db"), dir.file("")}) {
        SCOPED_TRACE(path);
        expectEveryEntryPointRefuses(path, path.back() == '/' ? "Is a directory" : "No such file");
    }
}

// A FIFO would hold a plain open() until a writer comes; it and a
// character device are refused at once.
TEST_F(EntryPoints, FifosAndCharacterDevicesAreRefusedWithoutWaiting) {
    Fifo fifo(dir.file("fifo.db"));
    // /dev/null is a character device.
    for (const std::string &path : {fifo.path(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        expectEveryEntryPointRefuses(path, "not a regular file or block device");
    }
    // The FIFO must never have had a reader waiting on it: the refusal comes before any open
    // blocks.
    EXPECT_FALSE(fifo.readerWaited());
}

// Where the mapping that holds address comes from: its path, or "" for
// anonymous memory.
std::string mappedPathAt(const void *address) {
    // Each /proc/self/maps line is "start-end perms offset device inode path". The scan reads the
    // two addresses in hex, skips four fields and the spaces after them, and %n records where the
    // path starts. An address outside every mapping gives "none".
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        uintptr_t start = 0, end = 0;
        int pathAt = 0;
        // Lines from which both addresses cannot be read are skipped.
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2) continue;
        if (at >= start && at < end) return pathAt > 0 ? line.substr(static_cast<size_t>(pathAt)) : "";
    }
    return "none";
}

// The image is the file's own pages, not a copy of them, and reads as
// zeros for kFilePadding bytes after the end wherever the end falls in a
// page.
TEST_F(EntryPoints, TheImageMapsTheFileAndReadsZerosPastItsEnd) {
    // The sizes sit around the system page size: empty, one byte, one byte either side of a page,
    // the two sizes at which the padding just fills and just overruns the third page, and one
    // larger size.
    const auto page = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
    // canonical resolves links in the directory path so that it compares equal to the path the
    // kernel shows for the mapping.
    const std::string path = std::filesystem::canonical(dir.file(".")).string() + "/image.db";
    std::mt19937 random(3);
    for (const int64_t size : {int64_t{0}, int64_t{1}, page - 1, page, page + 1, 3 * page - rowcarve::kFilePadding,
                               3 * page - rowcarve::kFilePadding + 1, int64_t{100003}}) {
        SCOPED_TRACE(size);
        std::string bytes(static_cast<size_t>(size), '\0');
        // Setting the low bit makes every file byte nonzero, so any zeros past the end can only
        // come from the padding.
        for (char &c : bytes) c = static_cast<char>(random() | 1);
        writeFile(path, bytes);
        rowcarve::FileImage image;
        ASSERT_TRUE(image.load(path.c_str()));
        ASSERT_EQ(size, image.length());
        EXPECT_EQ(0, std::memcmp(image.bytes(), bytes.data(), bytes.size()));
        const unsigned char *end = image.bytes() + size;
        EXPECT_TRUE(std::all_of(end, end + rowcarve::kFilePadding, [](unsigned char b) { return b == 0; }));
        // The mapping is looked up only for nonempty files.
        if (size > 0) EXPECT_EQ(path, mappedPathAt(image.bytes()));
    }
}

TEST_F(EntryPoints, EmptyAndTinyFilesGiveNoRecords) {
    // Files of up to 17 bytes of 0x09, the one-byte serial type for the constant 1, must give no
    // records.
    for (size_t size : {0, 1, 10, 17}) {
        const std::string path = dir.file("tiny.db");
        writeFile(path, std::string(size, '\x09'));
        EXPECT_TRUE(carveSms(path, 5.0, ROM_SAMSUNG).empty()) << size;
        EXPECT_TRUE(carveCalls(path, 6.0, ROM_SAMSUNG).empty()) << size;
        EXPECT_TRUE(carveContacts(path).empty()) << size;
    }
}

// The 16 values after _id of a 4.x message. The address is the last digit of n, so the record for
// n = 0 has address "0".
Row minimalSms(int n) {
    return {integer(1), text(std::to_string(n % 10)), null(), integer(1372000000000), integer(0), integer(0),
            integer(1), integer(-1), integer(1), integer(0), null(), text("hi"), null(), integer(0), integer(0),
            integer(1)};
}

TEST_F(EntryPoints, AFullArrayStopsTheCarveWithoutWritingPastIt) {
    const std::string path = dir.file("many.db");
    std::string bytes(16, '\0');
    // 1000 rows more than the array can hold, each a minimal message, after a 16-byte zero prefix.
    const int rows = ROWCARVE_RECORD_CAPACITY + 1000;
    for (int i = 0; i < rows; ++i) bytes += recordSegment(minimalSms(i));
    writeFile(path, bytes);

    SmsInfo *records = nullptr;
    int count = 0;
    ASSERT_EQ(0, searchSmsDeleteData(4.4, ROM_OTHER, path.c_str(), &records, &count));
    // The carve stops at exactly the capacity, and the first and last stored records are still
    // whole.
    EXPECT_EQ(ROWCARVE_RECORD_CAPACITY, count);
    EXPECT_STREQ("0", records[0].address);
    EXPECT_STREQ("hi", records[count - 1].body);
    freeSmsAnalysisData(records, count);

    // A count already at the capacity (or below zero) appends nothing.
    for (int start : {ROWCARVE_RECORD_CAPACITY, -1}) {
        count = start;
        ASSERT_EQ(0, searchSmsDeleteData(4.4, ROM_OTHER, path.c_str(), &records, &count));
        EXPECT_EQ(start, count);
        freeSmsAnalysisData(records, 0);
    }
}

}  // namespace
