// Call-history carving on databases made by SQLite in the common `calls`
// layouts and the Samsung logs layouts.
#include "CarveFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace carvetest;

namespace {

// Each row's date is this plus i times 7200321 ms, so row 299 is about 2.15e9 ms later; every date
// stays a six-byte integer, which matters because the column checks reject a four-byte date.
constexpr int64_t kFirstDate = 1372000000000;  // 2013-06-23 15:06:40 UTC

// One generated call: the values a layout stores after _id, the record a carver should make from
// them, and which value is the location.
struct CallRow {
    Row row;  // the columns after _id, in table order
    Call expected;
    // Index of the location value in row; the expected-carve helpers count a row as intact only up
    // to the end of this value.
    size_t locationColumn;
};

// Picked by i % 5 and used only when i % 4 != 1, so some calls have no name.
const char *const kNames[] = {"Ann Lee", "Jörg Müller", "王小明", "O'Brien \"Bob\"", "Zoë"};
// Durations and the seconds a carver reports: three-byte values give 0.
const std::pair<int64_t, int64_t> kDurations[] = {{0, 0}, {1, 1}, {59, 59}, {3725, 3725}, {32767, 32767}, {70000, 0}};

// The 55- and 71-column layouts use the Samsung logs order; every smaller count uses the common
// calls order.
bool isSamsung(int layoutColumns) { return layoutColumns >= 55; }

// A call as the layout with `layoutColumns` columns after _id stores it:
// 23 (AOSP 4.0-4.3), 24 or 26 (vendor columns added), 55 or 71 (Samsung).
CallRow makeCall(int i, int layoutColumns, std::string number = {}) {
    // Default numbers vary with i, for example i = 4 gives "+49301234564" and i = 2 gives
    // "5550202"; the selection test passes its own numbers so it can trace each record back to its
    // layout.
    if (number.empty()) number = (i % 4 == 0 ? "+4930123456" : "555020") + std::to_string(i);
    const int64_t date = kFirstDate + int64_t{i} * 7200321;
    // The pair is read by i % 6; for example i = 3 stores 3725 and reports 3725 seconds, while i =
    // 5 stores 70000, which is reported as 0.
    const auto [duration, seconds] = kDurations[i % 6];
    // Call types cycle through 1, 2 and 3; the column checks reject a type that needs two bytes.
    const int type = 1 + i % 3;
    // When unnamed, the name and its number type are stored as NULL, and the expected name is "".
    const bool named = i % 4 != 1;
    const std::string name = named ? kNames[i % 5] : "";
    // Location cycles through empty, ASCII and non-ASCII text, so a match has to include a
    // multibyte UTF-8 value.
    const std::string location = i % 3 == 0 ? "" : (i % 3 == 1 ? "Seattle, WA" : "Köln");
    Row row;
    size_t locationColumn;
    if (!isSamsung(layoutColumns)) {
        // The common order starts with 23 values: number, date, duration, type, index 8 holding
        // the two-letter country "US", and index 11 holding the location; the column-check test
        // edits these same indexes.
        row = {text(number), integer(date), integer(duration), integer(type), integer(i % 2),
               named ? text(name) : null(), named ? integer(2) : null(), null(), text("US"), null(),
               integer(i % 2), text(location),
               named ? text("content://com.android.contacts/contacts/lookup/0r" + std::to_string(i) + "/" + std::to_string(i)) : null(),
               named ? text(number) : null(), text("+1" + number), integer(0), text("(555) " + number),
               null(), null(), null(), null(), null(), null()};
        // Vendor columns beyond 23 hold 0, 1 or 2, so they are stored as serial types 8, 9 or as a
        // one-byte integer.
        for (int k = 23; k < layoutColumns; ++k) row.push_back(integer((i + k) % 3));
        locationColumn = 11;
    } else {
        // The Samsung order starts with the number, a NULL and the integer 1; the 71-column layout
        // then inserts sim_id, which shifts every later value by one.
        row = {text(number), null(), integer(1)};
        if (layoutColumns > 55) row.push_back(integer(i % 2));  // sim_id
        for (const Value &v : {integer(date), integer(duration), integer(type), integer(i % 2),
                               named ? text(name) : null(), null(), named ? integer(2) : null(), null(), null(),
                               text("KR"), text(location), i % 5 == 0 ? text("call note " + std::to_string(i)) : null()})
            row.push_back(v);
        // Counting the values pushed so far puts the location at index 13 in the 55-column layout
        // and at 14 in the 71-column one, after the sim_id shift.
        locationColumn = layoutColumns > 55 ? 14 : 13;
        // The remaining columns are padded up to the layout size with small integers, except index
        // 20, which holds 100.
        for (int k = static_cast<int>(row.size()); k < layoutColumns; ++k) row.push_back(integer(k == 20 ? 100 : (i + k) % 3));
    }
    // The expected duration text comes from the reported seconds, not from the stored duration, so
    // the 70000 row expects the same text as 0.
    return {row, Call{number, dateText(date), durationText(seconds), name, location, type}, locationColumn};
}

std::string schemaOf(int layoutColumns, const std::string &table) { return callsLayout(layoutColumns).createSql(table); }

std::string columnsOf(int layoutColumns) { return callsLayout(layoutColumns).insertColumns(); }

// One record per place where a row's header and values up to its location
// lie intact, in file order.
std::vector<Call> expectedCarve(const std::string &file, const std::vector<CallRow> &rows) {
    // Each hit pairs a byte offset in the file with the record that would be carved there.
    std::vector<std::pair<size_t, Call>> hits;
    for (const CallRow &r : rows) {
        // The part that must survive: the serial-type header plus every value before the column
        // after the location; in the common layout that is the values at indexes 0 to 11.
        const std::string intact = recordSegment(r.row).substr(0, valueOffsetInSegment(r.row, r.locationColumn + 1));
        // Each occurrence counts, so a row left in freed space or in a dropped table's pages adds
        // extra expected records.
        for (size_t at : findAll(file, intact)) hits.push_back({at, r.expected});
    }
    // Sorting by offset turns the per-row hits into the order a carver scanning the file would
    // report them.
    std::sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Call> out;
    for (auto &hit : hits) out.push_back(hit.second);
    return out;
}

// Expected records in order, with `extras` counting others between them.
testing::AssertionResult inOrder(const std::vector<Call> &expected, const std::vector<Call> &carved, size_t &extras) {
    // Greedy in-order match: carved records that don't equal the next expected one are skipped and
    // counted.
    size_t next = 0;
    extras = 0;
    for (const Call &e : expected) {
        while (next < carved.size() && !(carved[next] == e)) ++next, ++extras;
        // Fails if an expected record is absent after the previous match, so both order and
        // presence are checked.
        if (next == carved.size()) return testing::AssertionFailure() << "missing " << testing::PrintToString(e);
        ++next;
    }
    // Carved records after the last match also count as extras.
    extras += carved.size() - next;
    return testing::AssertionSuccess();
}

struct LayoutCase {
    const char *name;
    int layoutColumns;
    // version and rom are passed to carveCalls for the first, or only, run.
    double version;
    AndroidROM rom;
    // Samsung phones run a common-layout pass after theirs, the same as a
    // phone of this version and ROM.
    double secondVersion;
    // A secondVersion of 0 means the case has only one run, which must match the expected records
    // exactly.
    AndroidROM secondRom;
};

class CallLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(CallLayouts, FindsEveryIntactCallLiveOrDeletedWithItsValues) {
    const LayoutCase &layoutCase = GetParam();
    // Samsung layouts are written to a table named logs, the common ones to calls.
    const std::string table = isSamsung(layoutCase.layoutColumns) ? "logs" : "calls";
    TempDir dir;
    const std::string path = dir.file("contacts2.db");
    std::vector<CallRow> rows;
    {
        Database db(path);
        db.exec(contactsOtherTablesSql());
        db.exec(schemaOf(layoutCase.layoutColumns, table));
        // 300 rows, so that deleted and live rows cover several pages.
        for (int i = 0; i < 300; ++i) {
            rows.push_back(makeCall(i, layoutCase.layoutColumns));
            db.insert(table, columnsOf(layoutCase.layoutColumns), rows.back().row);
        }
        db.exec(schemaOf(layoutCase.layoutColumns, "calls_backup"));
        db.exec("INSERT INTO calls_backup SELECT * FROM " + table + " WHERE _id <= 5");
        db.exec("DROP TABLE calls_backup");
        db.exec("DELETE FROM " + table + " WHERE _id % 3 = 0");
    }
    // The database object is destroyed at the end of the block above, so the file is read only
    // after it is closed.
    const std::string file = readFile(path);
    const std::vector<Call> expected = expectedCarve(file, rows);
    int deletedFound = 0, copies = 0;
    // Before carving, checks that the fixture itself left every live row intact and most deleted
    // rows still readable.
    for (size_t i = 0; i < rows.size(); ++i) {
        const CallRow &r = rows[i];
        const size_t places =
            findAll(file, recordSegment(r.row).substr(0, valueOffsetInSegment(r.row, r.locationColumn + 1))).size();
        if ((i + 1) % 3 == 0 && places > 0) ++deletedFound;
        if (i < 5 && places >= 2) ++copies;
        if ((i + 1) % 3 != 0) EXPECT_GE(places, 1u) << "live row " << i;
    }
    // At least 90 of the 100 deleted rows must still lie intact somewhere in the file.
    EXPECT_GE(deletedFound, 90);
    EXPECT_EQ(5, copies);

    const std::vector<Call> carved = carveCalls(path, layoutCase.version, layoutCase.rom);
    if (layoutCase.secondVersion == 0) {
        EXPECT_TRUE(sameRecords(expected, carved));
        return;
    }
    const std::vector<Call> second = carveCalls(path, layoutCase.secondVersion, layoutCase.secondRom);
    // The Samsung run reports its own pass first and then the common pass; that tail must equal a
    // separate run with the second version and ROM.
    ASSERT_GE(carved.size(), second.size());
    const long samsungPass = static_cast<long>(carved.size() - second.size());
    EXPECT_TRUE(sameRecords(second, std::vector<Call>(carved.begin() + samsungPass, carved.end())));
    // The Samsung run has no quick test and also accepts shapes inside
    // other rows' bytes; those records come between the rows' own ones.
    size_t extras = 0;
    // Only the Samsung-pass prefix is compared against the expected records, using inOrder, which
    // tolerates extra records between them.
    EXPECT_TRUE(inOrder(expected, std::vector<Call>(carved.begin(), carved.begin() + samsungPass), extras));
    std::printf("Samsung pass: %zu calls' records, %zu others; common pass: %zu records\n", expected.size(), extras,
                second.size());
}

// The second runs match the pass order in the selection test: Samsung 4.2 is followed by the
// 24-column pass, as on Huawei 4.2, and Samsung 6.0 by the 26-column pass.
INSTANTIATE_TEST_SUITE_P(
    CallLogLayouts, CallLayouts,
    testing::Values(LayoutCase{"Common26", 26, 4.4, ROM_OTHER, 0, ROM_OTHER},
                    LayoutCase{"Common26OnHuawei51", 26, 5.1, ROM_HUAWEI, 0, ROM_OTHER},
                    LayoutCase{"Common24OnHuawei42", 24, 4.2, ROM_HUAWEI, 0, ROM_OTHER},
                    LayoutCase{"SamsungS4", 55, 4.2, ROM_SAMSUNG, 4.2, ROM_HUAWEI},
                    LayoutCase{"SamsungS5", 71, 6.0, ROM_SAMSUNG, 6.0, ROM_OTHER}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CallVariantSelection, FollowsRomAndVersion) {
    TempDir dir;
    const std::string path = dir.file("mixed.db");
    // Numbers are made unique per layout, such as "24001", so each carved record can be traced
    // back to the table it came from.
    std::map<std::string, int> layoutOf;  // number -> layout
    {
        Database db(path);
        for (int layoutColumns : {24, 26, 55, 71}) {
            const std::string table = "calls" + std::to_string(layoutColumns);
            db.exec(schemaOf(layoutColumns, table));
            for (int i = 0; i < 3; ++i) {
                const CallRow r = makeCall(i + 2, layoutColumns, std::to_string(layoutColumns) + "00" + std::to_string(i));
                db.insert(table, columnsOf(layoutColumns), r.row);
                layoutOf[r.expected.number] = layoutColumns;
            }
        }
    }
    struct Selection {
        AndroidROM rom;
        double version;
        std::vector<int> layouts;  // layouts read right, in the order of the passes
    };
    // Version 3.9 selects no pass on either ROM, and the unknown ROM value 9 is treated like the
    // other ROMs, with the 26-column pass.
    const Selection cases[] = {
        {ROM_SAMSUNG, 4.0, {55, 24}}, {ROM_SAMSUNG, 4.2, {55, 24}}, {ROM_SAMSUNG, 4.4, {55, 24}},
        {ROM_SAMSUNG, 4.5, {55, 26}}, {ROM_SAMSUNG, 5.0, {71, 26}}, {ROM_SAMSUNG, 6.0, {71, 26}},
        {ROM_HUAWEI, 4.0, {24}},      {ROM_HUAWEI, 4.4, {24}},      {ROM_HUAWEI, 4.5, {26}},
        {ROM_HUAWEI, 5.1, {26}},      {ROM_XIAOMI, 6.0, {26}},      {ROM_OTHER, 4.0, {26}},
        {static_cast<AndroidROM>(9), 4.2, {26}}, {ROM_SAMSUNG, 3.9, {}}, {ROM_HUAWEI, 3.9, {}},
    };
    for (const Selection &s : cases) {
        SCOPED_TRACE("rom " + std::to_string(s.rom) + " version " + std::to_string(s.version));
        std::vector<int> passes;
        std::map<int, int> found;
        for (const Call &call : carveCalls(path, s.version, s.rom)) {
            auto it = layoutOf.find(call.number);
            // Records whose number belongs to no table are ignored.
            if (it == layoutOf.end()) continue;
            const CallRow r = makeCall(2 + (call.number.back() - '0'), it->second, call.number);
            // A record with a known number but other values came from reading a row with another
            // layout's offsets, and does not count.
            if (!(call == r.expected)) continue;  // the row read at a wrong offset
            ++found[it->second];
            // Consecutive records from one layout form a single pass, so passes lists the layouts
            // in the order they were read.
            if (passes.empty() || passes.back() != it->second) passes.push_back(it->second);
        }
        EXPECT_EQ(s.layouts, passes);
        for (int layoutColumns : s.layouts) EXPECT_EQ(3, found[layoutColumns]) << layoutColumns;
    }
}

// One call in a fresh database of the 26-column layout, changed by `edit`.
struct EditCase {
    const char *what;
    std::function<void(Row &)> edit;
    bool found;
};

TEST(CallColumnChecks, DecideWhatIsFound) {
    // A text of n bytes has serial type 13 + 2n: 57 bytes give 127, which still fits one varint
    // byte, while 58 bytes give 129, which needs two.
    const std::string longest(57, '5');
    const EditCase cases[] = {
        {"as made", [](Row &) {}, true},
        {"number of 57 characters", [&](Row &r) { r[0] = text(longest); }, true},
        {"number of 58 characters (two-byte serial type)", [&](Row &r) { r[0] = text(longest + "5"); }, false},
        {"empty number", [](Row &r) { r[0] = text(""); }, false},
        {"countryiso NULL", [](Row &r) { r[8] = null(); }, false},
        {"countryiso of three characters", [](Row &r) { r[8] = text("USA"); }, false},
        {"countryiso of one character", [](Row &r) { r[8] = text("U"); }, false},
        {"date of four bytes", [](Row &r) { r[1] = integer(2000000000); }, false},
        {"duration of four bytes", [](Row &r) { r[2] = integer(9000000); }, false},
        {"name of 256 bytes", [](Row &r) { r[5] = text(std::string(256, 'n')); }, true},
        {"name of 257 bytes", [](Row &r) { r[5] = text(std::string(257, 'n')); }, false},
        {"zero byte in the name", [](Row &r) { r[5] = text(std::string("Ann\0Lee", 7)); }, false},
        {"zero byte in the location", [](Row &r) { r[11] = text(std::string("Ko\0ln", 5)); }, false},
        {"type of two bytes", [](Row &r) { r[3] = integer(300); }, false},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("calls.db");
        // Row 2 has a name (2 % 4 != 1) and the location "Köln", so every edit starts from a row
        // with all of its text columns filled.
        CallRow call = makeCall(2, 26);
        c.edit(call.row);
        {
            Database db(path);
            db.exec(schemaOf(26, "calls"));
            db.insert("calls", columnsOf(26), call.row);
        }
        const std::vector<Call> carved = carveCalls(path, 4.4, ROM_OTHER);
        // A rejected row must produce no record at all, not even one read from shifted values.
        if (!c.found) {
            EXPECT_TRUE(carved.empty()) << testing::PrintToString(carved);
            continue;
        }
        ASSERT_EQ(1u, carved.size());
        EXPECT_EQ(call.row[0].bytes, carved[0].number);
        // A NULL name is expected as an empty string.
        EXPECT_EQ(call.row[5].kind == Value::Kind::Null ? "" : call.row[5].bytes, carved[0].name);
    }
}

TEST(CallDurations, TextsFollowTheStoredSize) {
    // Every stored size in one database; makeCall's table gives the texts.
    TempDir dir;
    const std::string path = dir.file("calls.db");
    std::vector<Call> expected;
    {
        Database db(path);
        db.exec(schemaOf(26, "calls"));
        // Rows 0 to 5 cover each entry of kDurations once, so both the 0 and the 70000 rows yield
        // "00:00:00".
        for (int i = 0; i < 6; ++i) {
            const CallRow r = makeCall(i, 26);
            db.insert("calls", columnsOf(26), r.row);
            expected.push_back(r.expected);
        }
    }
    std::vector<std::string> durations;
    for (const Call &c : carveCalls(path, 4.4, ROM_OTHER)) durations.push_back(c.duration);
    EXPECT_THAT(durations, testing::UnorderedElementsAre("00:00:00", "00:00:01", "00:00:59", "01:02:05", "09:06:07",
                                                         "00:00:00"));
}

// A plain AOSP 4.0-4.3 row has 23 columns after _id: the 24- and 26-column
// runs take the first bytes of its body as serial types, so the values they
// read are shifted and the row never comes back with its own values.
TEST(AospCallsRow, IsNotReadRightByTheLongerRuns) {
    TempDir dir;
    const std::string path = dir.file("contacts2.db");
    std::vector<CallRow> rows;
    {
        Database db(path);
        db.exec(schemaOf(23, "calls"));
        for (int i = 0; i < 40; ++i) {
            rows.push_back(makeCall(i, 23));
            db.insert("calls", columnsOf(23), rows.back().row);
        }
    }
    // These version and ROM pairs select the 26- and 24-column passes, as the selection test
    // shows.
    for (const auto &[version, rom] : {std::pair{4.4, ROM_OTHER}, std::pair{4.2, ROM_HUAWEI}}) {
        const std::vector<Call> carved = carveCalls(path, version, rom);
        size_t readRight = 0;
        for (const Call &c : carved)
            for (const CallRow &r : rows) readRight += c == r.expected;
        EXPECT_EQ(0u, readRight) << version;
        std::printf("AOSP 23-column rows, version %.1f rom %d: %zu records, none with the row's values\n", version,
                    rom, carved.size());
    }
}

}  // namespace
