// Message carving on databases made by SQLite in Android's `sms` layouts.
#include "CarveFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace carvetest;

namespace {

constexpr int64_t kFirstDate = 1372000000000;  // 2013-06-23 15:06:40 UTC

struct SmsRow {
    Row row;  // the columns after _id, in table order
    Sms expected;
};

const char *const kBodies[] = {
    "Running late, see you at 7",
    "Grüße aus Köln! Bis morgen?",
    "你好，明天见",
    "Your code is 482913. Do not share it.",
    "ok 👍",
    "Line one\nline two\ttabbed \"quoted\" \\ back",
};

// A message as Android 4.x stores it, plus the columns a layout adds:
// `layoutColumns` is the number of columns after _id (16, 18, 28 or 38).
SmsRow makeSms(int i, int layoutColumns, const std::string &body) {
    const int type = 1 + i % 2;  // inbox or sent
    const int64_t date = kFirstDate + int64_t{i} * 3600123;
    const std::string address = i % 5 == 0 ? "+4915112345" + std::to_string(i) : "555010" + std::to_string(i % 100);
    Row row = {integer(1 + i % 7),
               text(address),
               i % 4 == 0 ? null() : integer(i % 5),
               integer(date),
               integer(type == 1 ? date - 4000 : 0),
               type == 1 ? integer(0) : null(),
               integer(i % 3 == 0 ? 0 : 1),
               integer(-1),
               integer(type),
               type == 1 ? integer(0) : null(),
               null(),
               text(body),
               type == 1 ? text("+12063130004") : null(),
               integer(0)};
    if (layoutColumns == 18) {
        // 5.0+: locked, sub_id, error_code, creator, seen
        for (const Value &v : {integer(i % 2 - 1), integer(0), text("com.android.mms"), integer(1)}) row.push_back(v);
    } else {
        row.push_back(integer(0));  // error_code
        row.push_back(integer(1));  // seen
        // Samsung's own: delivery_date, flags, and nothing in its text columns.
        const auto &samsung = androiddb::sms::samsungSms().columns();
        for (int k = 16; k < layoutColumns; ++k) {
            const bool textColumn = samsung[static_cast<size_t>(k) + 1].declaration.rfind("TEXT", 0) == 0;
            row.push_back(k == 20 ? integer(date + 700) : textColumn ? null() : integer((i + k) % 3));
        }
    }
    return {row, Sms{address, dateText(date), body, type, 0}};
}

std::string columnsOf(int layoutColumns) { return smsLayout(layoutColumns).insertColumns(); }

std::string schemaOf(int layoutColumns, const std::string &table = "sms") {
    return smsLayout(layoutColumns).createSql(table);
}

constexpr size_t kBodyColumn = 11;

// One record a carver must return: a row whose header and values up to its
// body lie intact somewhere in the file. When later bytes of the body were
// overwritten (SQLite reuses freed space), only its intact start is known.
struct Expected {
    Sms sms;
    size_t intactBody;  // bytes of the body still as inserted
    bool whole() const { return intactBody == sms.body.size(); }
};

std::vector<Expected> expectedCarve(const std::string &file, const std::vector<SmsRow> &rows) {
    std::vector<std::pair<size_t, Expected>> hits;
    for (const SmsRow &r : rows) {
        const std::string segment = recordSegment(r.row);
        const size_t bodyAt = valueOffsetInSegment(r.row, kBodyColumn);
        const std::string &body = r.expected.body;
        for (size_t at : findAll(file, segment.substr(0, bodyAt))) {
            size_t intact = 0;
            while (intact < body.size() && at + bodyAt + intact < file.size() &&
                   file[at + bodyAt + intact] == body[intact])
                ++intact;
            hits.push_back({at, Expected{r.expected, intact}});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Expected> out;
    for (auto &hit : hits) out.push_back(hit.second);
    return out;
}

// Whole rows must come back exactly; a row with an overwritten body must
// come back with its other values and a body that starts as inserted.
bool sameAs(const Expected &e, const Sms &c) {
    if (e.whole()) return c == e.sms;
    return c.address == e.sms.address && c.date == e.sms.date && c.type == e.sms.type &&
           c.body.compare(0, e.intactBody, e.sms.body, 0, e.intactBody) == 0;
}

// Every expected record in order; `extras` says how many other records
// (shapes the carver accepts inside other rows) may come between them.
testing::AssertionResult matches(const std::vector<Expected> &expected, const std::vector<Sms> &carved,
                                 size_t *extras = nullptr) {
    size_t next = 0;
    size_t unexpected = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        while (next < carved.size() && !sameAs(expected[i], carved[next])) {
            if (extras == nullptr)
                return testing::AssertionFailure() << "record " << next << " differs:\n  expected "
                                                   << testing::PrintToString(expected[i].sms) << "\n  carved   "
                                                   << testing::PrintToString(carved[next]);
            ++unexpected;
            ++next;
        }
        if (next == carved.size())
            return testing::AssertionFailure() << "missing " << testing::PrintToString(expected[i].sms)
                                               << " (expected record " << i << " of " << expected.size() << ")";
        ++next;
    }
    unexpected += carved.size() - next;
    if (extras) *extras = unexpected;
    else if (unexpected)
        return testing::AssertionFailure() << unexpected << " unexpected records, first "
                                           << testing::PrintToString(carved[next]);
    return testing::AssertionSuccess();
}

struct LayoutCase {
    const char *name;
    int layoutColumns;
    double version;
    AndroidROM rom;
    // The Samsung phones' second pass (the Huawei layout) runs after the
    // Samsung one; its records come from this version and ROM.
    bool secondPass;
};

class SmsLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(SmsLayouts, FindsEveryIntactRowLiveOrDeletedWithItsValues) {
    const LayoutCase &layoutCase = GetParam();
    TempDir dir;
    const std::string path = dir.file("mmssms.db");
    std::vector<SmsRow> rows;
    {
        Database db(path);
        db.exec(schemaOf(layoutCase.layoutColumns));
        db.exec("CREATE TABLE threads (_id INTEGER PRIMARY KEY AUTOINCREMENT, date INTEGER DEFAULT 0, "
                "message_count INTEGER DEFAULT 0, recipient_ids TEXT, snippet TEXT, snippet_cs INTEGER DEFAULT 0, "
                "read INTEGER DEFAULT 1, type INTEGER DEFAULT 0, error INTEGER DEFAULT 0, has_attachment INTEGER DEFAULT 0)");
        for (int i = 0; i < 240; ++i) {
            std::string body = kBodies[i % 6];
            body += " #" + std::to_string(i) + std::string(static_cast<size_t>(i % 9) * 37, i % 2 ? '.' : '-');
            rows.push_back(makeSms(i, layoutCase.layoutColumns, body));
            db.insert("sms", columnsOf(layoutCase.layoutColumns), rows.back().row);
            db.exec("INSERT INTO threads (date, snippet) VALUES (" + std::to_string(kFirstDate) + ", 'x')");
        }
        // A backup copy of a few rows, dropped again: its pages are freed
        // with the rows' bytes still in them.
        db.exec(schemaOf(layoutCase.layoutColumns, "sms_backup"));
        db.exec("INSERT INTO sms_backup SELECT * FROM sms WHERE _id <= 5");
        db.exec("DROP TABLE sms_backup");
        db.exec("DELETE FROM sms WHERE _id % 3 = 0");
    }
    const std::string file = readFile(path);
    const std::vector<Expected> expected = expectedCarve(file, rows);

    // The fixture really holds deleted rows and freed copies.
    int deletedFound = 0, copies = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t places = findAll(file, recordSegment(rows[i].row)).size();
        if ((i + 1) % 3 == 0 && places > 0) ++deletedFound;
        if (i < 5 && places >= 2) ++copies;
        if ((i + 1) % 3 != 0) EXPECT_GE(places, 1u) << "live row " << i;
    }
    EXPECT_GE(deletedFound, 70);
    EXPECT_EQ(5, copies);

    const std::vector<Sms> carved = carveSms(path, layoutCase.version, layoutCase.rom);
    if (!layoutCase.secondPass) {
        EXPECT_TRUE(matches(expected, carved));
        return;
    }
    // Samsung phones: the Samsung pass, then the Huawei layout's pass over
    // the same file, whose records are exactly those of a Huawei phone.
    const std::vector<Sms> huawei = carveSms(path, layoutCase.version >= 5.0 ? 5.0 : 4.4, ROM_HUAWEI);
    ASSERT_GE(carved.size(), huawei.size());
    const long samsungPass = static_cast<long>(carved.size() - huawei.size());
    EXPECT_TRUE(sameRecords(huawei, std::vector<Sms>(carved.begin() + samsungPass, carved.end())));
    // The wider Samsung run also accepts shapes inside other rows' bytes;
    // those records come between the rows' own ones.
    size_t extras = 0;
    EXPECT_TRUE(matches(expected, std::vector<Sms>(carved.begin(), carved.begin() + samsungPass), &extras));
    RecordProperty("samsung_pass_extra_records", static_cast<int>(extras));
    std::printf("Samsung pass: %zu rows' records, %zu others; Huawei pass: %zu records\n", expected.size(), extras,
                huawei.size());
}

INSTANTIATE_TEST_SUITE_P(
    AndroidLayouts, SmsLayouts,
    testing::Values(LayoutCase{"Aosp4", 16, 4.4, ROM_OTHER, false},
                    LayoutCase{"Aosp4OnXiaomi6", 16, 6.0, ROM_XIAOMI, false},
                    LayoutCase{"Aosp5OnHuawei", 18, 5.1, ROM_HUAWEI, false},
                    LayoutCase{"Samsung4", 28, 4.4, ROM_SAMSUNG, true},
                    LayoutCase{"Samsung5", 38, 6.0, ROM_SAMSUNG, true}),
    [](const auto &info) { return std::string(info.param.name); });

// One file with a table of each layout; which rows come back (read right)
// and in which order shows which variants ran.
TEST(SmsVariantSelection, FollowsRomAndVersion) {
    TempDir dir;
    const std::string path = dir.file("mixed.db");
    std::map<std::pair<std::string, std::string>, int> layoutOf;  // (address, body) -> layout
    {
        Database db(path);
        for (int layoutColumns : {16, 18, 28, 38}) {
            const std::string table = "sms" + std::to_string(layoutColumns);
            db.exec(schemaOf(layoutColumns, table));
            for (int i = 0; i < 3; ++i) {
                const SmsRow r = makeSms(i + layoutColumns, layoutColumns, "layout " + std::to_string(layoutColumns));
                db.insert(table, columnsOf(layoutColumns), r.row);
                layoutOf[{r.expected.address, r.expected.body}] = layoutColumns;
            }
        }
    }
    struct Selection {
        AndroidROM rom;
        double version;
        std::vector<int> layouts;  // layouts read right, in the order of the passes
    };
    const Selection cases[] = {
        {ROM_SAMSUNG, 4.0, {28, 18}},  {ROM_SAMSUNG, 4.4, {28, 18}}, {ROM_SAMSUNG, 4.9, {28, 18}},
        {ROM_SAMSUNG, 5.0, {38, 18}},  {ROM_SAMSUNG, 7.1, {38, 18}}, {ROM_HUAWEI, 4.0, {18}},
        {ROM_HUAWEI, 6.0, {18}},       {ROM_XIAOMI, 6.0, {16}},      {ROM_OTHER, 4.4, {16}},
        {static_cast<AndroidROM>(5), 5.0, {16}}, {ROM_SAMSUNG, 3.9, {}}, {ROM_OTHER, 3.9, {}},
    };
    for (const Selection &s : cases) {
        SCOPED_TRACE("rom " + std::to_string(s.rom) + " version " + std::to_string(s.version));
        std::vector<int> passes;
        std::map<int, int> found;
        for (const Sms &sms : carveSms(path, s.version, s.rom)) {
            auto it = layoutOf.find({sms.address, sms.body});
            if (it == layoutOf.end()) continue;
            ++found[it->second];
            if (passes.empty() || passes.back() != it->second) passes.push_back(it->second);
        }
        EXPECT_EQ(s.layouts, passes);
        for (int layoutColumns : s.layouts) EXPECT_EQ(3, found[layoutColumns]) << layoutColumns;
    }
}

// Rows written byte by byte where SQLite would not write them.
class CraftedSms : public testing::Test {
protected:
    std::vector<Sms> carve(const std::vector<Row> &rows, double version = 4.4, AndroidROM rom = ROM_OTHER) {
        std::string bytes(100, '\0');
        for (const Row &row : rows) bytes += std::string(8, '\0') + recordSegment(row);
        const std::string path = dir.file("crafted.db");
        writeFile(path, bytes);
        return carveSms(path, version, rom);
    }
    TempDir dir;
};

TEST_F(CraftedSms, DateMustBeASixByteInteger) {
    const std::pair<int64_t, bool> cases[] = {
        {kFirstDate, true}, {2000000000, false} /* type 4 */, {1000000000000000, false} /* type 6 */};
    for (const auto &[date, found] : cases) {
        Row row = makeSms(1, 16, "hello").row;
        row[3] = integer(date);
        EXPECT_EQ(found ? 1u : 0u, carve({row}).size()) << date;
    }
}

TEST_F(CraftedSms, TypeAndTimeValuesAsStored) {
    Row row = makeSms(1, 16, "hello").row;
    row[3] = integer(0x093184E72A00);  // 10^13 ms: date stays empty
    row[8] = null();                   // type NULL gives -1
    const std::vector<Sms> carved = carve({row});
    ASSERT_EQ(1u, carved.size());
    EXPECT_EQ("", carved[0].date);
    EXPECT_EQ(-1, carved[0].type);
}

TEST_F(CraftedSms, AZeroByteInTheAddressRejects) {
    Row row = makeSms(1, 16, "hello").row;
    row[1] = text(std::string("555\0" "0100", 8));
    EXPECT_TRUE(carve({row}).empty());
}

// Long bodies: SQLite moves the end of the row to overflow pages.
class SmsOverflow : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("mmssms.db");

    static std::string longBody(size_t size) {
        std::string body;
        for (size_t i = 0; body.size() < size; ++i) body += "word" + std::to_string(i) + " ";
        body.resize(size);
        return body;
    }
};

TEST_F(SmsOverflow, BodiesAreReassembledUpToTheLimit) {
    const SmsRow whole = makeSms(1, 16, longBody(102400));
    const SmsRow tooLong = makeSms(2, 16, longBody(102401));
    const SmsRow medium = makeSms(3, 16, longBody(9000));
    {
        Database db(path);
        db.exec(schemaOf(16));
        // Other data, so no row is more than a third of the file.
        db.exec("CREATE TABLE attachments (_id INTEGER PRIMARY KEY, data BLOB)");
        db.exec("INSERT INTO attachments (data) VALUES (zeroblob(400000))");
        for (const SmsRow *r : {&whole, &tooLong, &medium}) db.insert("sms", columnsOf(16), r->row);
    }
    EXPECT_THAT(carveSms(path, 4.4, ROM_OTHER), testing::UnorderedElementsAre(whole.expected, medium.expected));
}

TEST_F(SmsOverflow, ARowLargerThanAThirdOfTheFileIsDropped) {
    const SmsRow row = makeSms(1, 16, longBody(5000));
    {
        Database db(path);
        db.exec(schemaOf(16));
        db.insert("sms", columnsOf(16), row.row);
    }
    ASSERT_LT(readFile(path).size(), 3 * 5100u);
    EXPECT_TRUE(carveSms(path, 4.4, ROM_OTHER).empty());
}

TEST_F(SmsOverflow, DeletedRowsKeepTheirBodyWhileTheChainIsIntact) {
    const SmsRow first = makeSms(1, 16, longBody(9000));
    const SmsRow second = makeSms(2, 16, longBody(9000) + "!");
    {
        Database db(path);
        db.exec(schemaOf(16));
        db.exec("CREATE TABLE attachments (_id INTEGER PRIMARY KEY, data BLOB)");
        db.exec("INSERT INTO attachments (data) VALUES (zeroblob(100000))");
        db.insert("sms", columnsOf(16), first.row);
        db.insert("sms", columnsOf(16), second.row);
        // The first deletion's first overflow page becomes the free-list
        // trunk and loses its chain link; the second row's pages are added
        // to that trunk untouched.
        db.exec("DELETE FROM sms WHERE _id = 1");
        db.exec("DELETE FROM sms WHERE _id = 2");
    }
    std::vector<Sms> carved = carveSms(path, 4.4, ROM_OTHER);
    ASSERT_EQ(2u, carved.size());
    std::sort(carved.begin(), carved.end(), [](const Sms &a, const Sms &b) { return a.address < b.address; });

    const Sms &cut = carved[0];
    EXPECT_EQ(first.expected.address, cut.address);
    EXPECT_EQ(first.expected.date, cut.date);
    EXPECT_EQ(first.expected.type, cut.type);
    EXPECT_EQ(1, cut.lengthMismatch);
    EXPECT_GT(cut.body.size(), 100u);
    EXPECT_LT(cut.body.size(), first.expected.body.size());
    EXPECT_TRUE(first.expected.body.starts_with(cut.body)) << cut.body;

    EXPECT_EQ(second.expected, carved[1]);
}

TEST_F(SmsOverflow, ABrokenChainKeepsThePartInThePage) {
    const SmsRow row = makeSms(1, 16, longBody(30000));
    {
        Database db(path);
        db.exec(schemaOf(16));
        db.insert("sms", columnsOf(16), row.row);
        db.exec("CREATE TABLE attachments (_id INTEGER PRIMARY KEY, data BLOB)");
        db.exec("INSERT INTO attachments (data) VALUES (zeroblob(100000))");
    }
    EXPECT_EQ(std::vector<Sms>{row.expected}, carveSms(path, 4.4, ROM_OTHER));

    // Point the first overflow page's link past the end of the file.
    std::string file = readFile(path);
    const std::string segment = recordSegment(row.row);
    const size_t bodyAt = valueOffsetInSegment(row.row, kBodyColumn);
    const std::vector<size_t> places = findAll(file, segment.substr(0, bodyAt + 100));
    ASSERT_EQ(1u, places.size());
    size_t local = 0;
    while (file[places[0] + bodyAt + local] == row.expected.body[local]) ++local;
    const unsigned char *link = reinterpret_cast<const unsigned char *>(file.data()) + places[0] + bodyAt + local;
    const uint32_t firstPage = (uint32_t{link[0]} << 24) | (link[1] << 16) | (link[2] << 8) | link[3];
    ASSERT_GT(firstPage, 2u);
    file.replace((firstPage - 1) * 4096, 4, std::string("\x00\xff\xff\xff", 4));
    writeFile(path, file);

    Sms cut = row.expected;
    cut.body = row.expected.body.substr(0, local);
    cut.lengthMismatch = 1;
    EXPECT_EQ(std::vector<Sms>{cut}, carveSms(path, 4.4, ROM_OTHER));
}

}  // namespace
