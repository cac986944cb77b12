// Contact carving on contacts databases made by SQLite in Android 4.x's
// `data` layout.
#include "CarveFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace carvetest;

namespace {

constexpr int kEmail = 1, kNickname = 3, kOrganization = 4, kPhone = 5, kName = 7, kPostal = 8;
const char *const kSeparator = "$& @";

struct DataRow {
    int rawContactId;
    int mimetype;
    std::string data1;
    Row row;  // the columns after _id, in table order
};

// A data row as ContactsProvider writes it: data2 and on are TEXT columns.
DataRow makeData(int rawContactId, int mimetype, const std::string &data1, bool primary = false,
                 std::vector<Value> more = {}) {
    Row row = {null(), integer(mimetype), integer(rawContactId), integer(0), integer(primary ? 1 : 0),
               integer(primary ? 1 : 0), integer(rawContactId % 3), text(data1)};
    for (Value &v : more) row.push_back(std::move(v));
    while (row.size() < 26) row.push_back(null());
    return {rawContactId, mimetype, data1, row};
}

std::vector<DataRow> contactRows(int id) {
    static const char *const kGiven[] = {"Ann", "Jörg", "小明", "Zoë", "Marie-Claire", "Bob"};
    static const char *const kFamily[] = {"Lee", "Müller", "王", "O'Neil", "de la Fontaine", "Smith"};
    const std::string given = kGiven[id % 6], family = kFamily[id % 6];
    std::vector<DataRow> rows;
    rows.push_back(makeData(id, kName, given + " " + family, false,
                            {text(given), text(family), null(), null(), null(), null(), null(), null(), text("1"),
                             text("0")}));
    rows.push_back(makeData(id, kPhone, "+1 555 01" + std::to_string(100 + id), true,
                            {text("2"), null(), text("+1555010" + std::to_string(id))}));
    if (id % 3 == 1) rows.push_back(makeData(id, kPhone, "030 1234" + std::to_string(id), false, {text("1")}));
    if (id % 2 == 0) rows.push_back(makeData(id, kEmail, "user" + std::to_string(id) + "@example.com", false, {text("1")}));
    if (id % 5 == 0) rows.push_back(makeData(id, kNickname, "Nick " + std::to_string(id)));
    if (id % 3 == 0) rows.push_back(makeData(id, kOrganization, "Acme Corp"));
    if (id % 7 == 0) rows.push_back(makeData(id, kPostal, "1 Main St\nSpringfield"));
    return rows;
}

// The contacts a carver must return: every data row whose header and data1
// lie intact, folded per raw contact in file order.
std::vector<Contact> expectedCarve(const std::string &file, const std::vector<DataRow> &rows) {
    std::vector<std::pair<size_t, const DataRow *>> hits;
    for (const DataRow &r : rows)
        for (size_t at : findAll(file, recordSegment(r.row).substr(0, valueOffsetInSegment(r.row, 8))))
            hits.push_back({at, &r});
    std::sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::map<int, std::map<int, std::string>> fields;  // id -> mimetype -> joined values
    for (const auto &[at, r] : hits) {
        if (r->mimetype != kEmail && r->mimetype != kNickname && r->mimetype != kPhone && r->mimetype != kName) continue;
        std::string &field = fields[r->rawContactId][r->mimetype];
        if (field.size() + r->data1.size() + 20 >= 259) continue;
        field += (field.empty() ? "" : kSeparator) + r->data1;
    }
    std::vector<Contact> out;
    for (auto &[id, byType] : fields) {
        auto get = [&](int mimetype) { return byType.count(mimetype) ? byType[mimetype] : "<null>"; };
        out.push_back({get(kName), get(kNickname), get(kPhone), get(kEmail)});
    }
    return out;
}

class ContactsFile : public testing::Test {
protected:
    // A database with the given data rows, in the given order.
    void make(const std::vector<DataRow> &rows, const std::string &after = {}) {
        Database db(path);
        db.exec(contactsOtherTablesSql());
        db.exec(contactsDataSql());
        for (const DataRow &r : rows) db.insert("data", androiddb::contacts::data40().insertColumns(), r.row);
        if (!after.empty()) db.exec(after);
    }
    TempDir dir;
    std::string path = dir.file("contacts2.db");
};

TEST_F(ContactsFile, FindsEveryIntactDataRowLiveOrDeletedFoldedPerRawContact) {
    std::vector<DataRow> rows;
    for (int id = 1; id <= 150; ++id)
        for (DataRow &r : contactRows(id)) rows.push_back(std::move(r));
    const std::string backup = androiddb::contacts::data40().createSql("data_backup");
    make(rows, backup + "INSERT INTO data_backup SELECT * FROM data WHERE raw_contact_id <= 2;"
                        "DROP TABLE data_backup; DELETE FROM data WHERE raw_contact_id % 4 = 0;");

    const std::string file = readFile(path);
    int deletedFound = 0;
    for (const DataRow &r : rows) {
        const size_t places = findAll(file, recordSegment(r.row).substr(0, valueOffsetInSegment(r.row, 8))).size();
        if (r.rawContactId % 4 == 0 && places > 0) ++deletedFound;
        if (r.rawContactId % 4 != 0) EXPECT_GE(places, 1u) << r.data1;
        // Live, in the freed copy, and where a page split left a stale copy.
        if (r.rawContactId <= 2) EXPECT_GE(places, 2u) << r.data1;
    }
    EXPECT_GE(deletedFound, 80);

    const std::vector<Contact> carved = carveContacts(path);
    EXPECT_TRUE(sameRecords(expectedCarve(file, rows), carved));
    ASSERT_FALSE(carved.empty());
    // Raw contact 1 is in the file more than once: its values repeat.
    EXPECT_TRUE(carved[0].name.starts_with("Jörg Müller$& @Jörg Müller")) << carved[0].name;
}

// Small dense ids and ids far apart (up to the largest three-byte id) are
// folded and ordered alike.
TEST_F(ContactsFile, RowsOfOneRawContactMakeOneRecordInIdOrder) {
    const std::pair<std::vector<DataRow>, std::vector<Contact>> cases[] = {
        {{makeData(9, kName, "Zed"), makeData(7, kPhone, "12345"), makeData(7, kName, "Ann"),
          makeData(3, kEmail, "c@example.com"), makeData(7, kNickname, "Annie")},
         {{"<null>", "<null>", "<null>", "c@example.com"}, {"Ann", "Annie", "12345", "<null>"},
          {"Zed", "<null>", "<null>", "<null>"}}},
        {{makeData(8388607, kName, "Last"), makeData(70000, kPhone, "555"), makeData(3, kName, "First"),
          makeData(70000, kName, "Middle"), makeData(8388607, kPhone, "777")},
         {{"First", "<null>", "<null>", "<null>"}, {"Middle", "<null>", "555", "<null>"},
          {"Last", "<null>", "777", "<null>"}}},
    };
    int round = 0;
    for (const auto &[rows, expected] : cases) {
        path = dir.file("ids" + std::to_string(round++) + ".db");
        make(rows);
        EXPECT_EQ(expected, carveContacts(path));
    }
}

struct Data1Case {
    const char *what;
    std::vector<DataRow> rows;
    std::vector<Contact> expected;
};

TEST_F(ContactsFile, FieldsStopGrowingBelow259Bytes) {
    const std::string a200(200, 'a'), b38(38, 'b'), b39(39, 'b');
    const Data1Case cases[] = {
        {"238 bytes fit an empty field", {makeData(1, kName, std::string(238, 'n'))},
         {{std::string(238, 'n'), "<null>", "<null>", "<null>"}}},
        {"239 bytes are dropped even for an empty field", {makeData(1, kName, std::string(239, 'n'))}, {}},
        {"200 then 38 bytes join", {makeData(1, kPhone, a200), makeData(1, kPhone, b38)},
         {{"<null>", "<null>", a200 + kSeparator + b38, "<null>"}}},
        {"200 then 39 bytes keep the first", {makeData(1, kPhone, a200), makeData(1, kPhone, b39)},
         {{"<null>", "<null>", a200, "<null>"}}},
    };
    for (const Data1Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        // SQLite fills a page from its end, so the row inserted last lies
        // first in the file, and the fold follows the file.
        make(std::vector<DataRow>(c.rows.rbegin(), c.rows.rend()));
        EXPECT_EQ(c.expected, carveContacts(path));
    }
}

struct RowCase {
    const char *what;
    DataRow row;
    bool found;
};

TEST_F(ContactsFile, ColumnChecksDecideWhatIsFound) {
    DataRow twoBytePrimary = makeData(1, kPhone, "555");
    twoBytePrimary.row[4] = integer(2);  // is_primary stored as a one-byte integer
    DataRow bigRawId = makeData(1, kPhone, "555");
    bigRawId.row[2] = integer(70000);    // three bytes
    DataRow hugeRawId = makeData(1, kPhone, "555");
    hugeRawId.row[2] = integer(20000000);  // four bytes: read as raw contact 0
    DataRow package = makeData(1, kPhone, "555");
    package.row[0] = integer(3);
    const RowCase cases[] = {
        {"plain phone row", makeData(1, kPhone, "555"), true},
        {"is_primary as type 1", twoBytePrimary, false},
        {"zero byte in data1", makeData(1, kPhone, std::string("55\0" "5", 4)), false},
        {"empty data1", makeData(1, kPhone, ""), false},
        {"mimetype im (2)", makeData(1, 2, "555"), false},
        {"mimetype postal (8)", makeData(1, kPostal, "555"), false},
        {"mimetype 12 (two-byte value, type 1)", makeData(1, 12, "555"), false},
        {"raw contact of three bytes", bigRawId, true},
        {"raw contact of four bytes", hugeRawId, true},
        {"package_id set", package, true},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        make({c.row});
        EXPECT_EQ(c.found ? 1u : 0u, carveContacts(path).size());
    }
}

// An integer data1 is taken as its raw bytes; only SQLite's TEXT affinity
// keeps it from happening in a real table, so the rows are written by hand.
TEST(ContactBytes, IntegerData1IsTakenAsItsBytes) {
    TempDir dir;
    const std::string path = dir.file("crafted.db");
    DataRow digits = makeData(4, kPhone, "");
    digits.row[7] = integer(0x313233);  // "123"
    DataRow withZero = makeData(5, kPhone, "");
    withZero.row[7] = integer(0x310033);
    writeFile(path, std::string(40, '\0') + recordSegment(digits.row) + std::string(8, '\0') +
                        recordSegment(withZero.row) + std::string(8, '\0'));
    EXPECT_EQ(std::vector<Contact>({{"<null>", "<null>", "123", "<null>"}}), carveContacts(path));
}

// A fresh Android 6.0+ `data` table has hash_id after raw_contact_id, where
// this layout has is_read_only: its rows are not found.
TEST_F(ContactsFile, Fresh60LayoutIsNotRecognised) {
    {
        Database db(path);
        db.create(androiddb::contacts::data60());
        db.exec("INSERT INTO data (mimetype_id, raw_contact_id, hash_id, data1) VALUES (5, 1, 'a1b2c3d4', '555 0100')");
    }
    EXPECT_TRUE(carveContacts(path).empty());
    EXPECT_TRUE(carveContacts(path, 6.0).empty());
}

}  // namespace
