// Contact analysis on contacts2.db in each layout, with existing rows and
// rows deleted from the file, plus the row rules and pairContactNames.
#include <gtest/gtest.h>

#include "support.h"

using namespace dbsift;
using namespace dbsift::test;

namespace {

struct Expected {
    std::string name;
    std::vector<std::pair<std::string, int>> entries;
};

// The count is asserted before the loop, so a mismatch stops the check before the index could read
// past the chunk's entries. The expected name goes with that failure so cases can be told apart.
void expectContact(const ContactChunkPtr &chunk, const Expected &expected) {
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->name.value_or("<none>"), expected.name);
    ASSERT_EQ(chunk->infoCount(), expected.entries.size()) << expected.name;
    for (size_t i = 0; i < expected.entries.size(); ++i) {
        EXPECT_EQ(chunk->address(i), expected.entries[i].first);
        EXPECT_EQ(chunk->addressType(i), expected.entries[i].second);
    }
}

// Pairs the suffix used in the generated test name with a function that returns the SQL creating
// that layout's tables.
struct LayoutCase {
    const char *name;
    std::string (*tables)();
};

class ContactLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Ann gives three deliveries (name, number, e-mail) and Bob gives three (name, two numbers). The
// kind-8 row and the contact marked deleted add none, so there are 6. A number loses its "+" and
// the two characters after it: "+8613812345678" becomes "13812345678", and "+44 20 7946 0000"
// keeps its leading space as " 20 7946 0000".
TEST_P(ContactLayouts, ExistingContactsInOrderOncePerRow) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, GetParam().tables());
    addMimetypes(db);
    addContact(db, "Ann", {"+8613812345678"}, {"ann@example.org"});
    addContact(db, "Bob", {"555-0100", "+44 20 7946 0000"});
    addContact(db, "Pending Delete", {"777"}, {}, /*markedDeleted=*/true);
    // rows of other kinds are not read
    execSql(db, "INSERT INTO data (mimetype_id, raw_contact_id, data1) VALUES (8, 1, 'Main Street 1');");

    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 6.0);
    auto callback = std::make_shared<RecordingCallback>();
    // Every chunk the filter is asked about is refused, so only live contacts reach the results.
    callback->keep = [](const ChunkPtr &) { return false; };
    run(analysis, {db}, {}, callback);

    auto received = callback->received();
    ASSERT_EQ(received.size(), 6u);  // one delivery per row: 3 for Ann, 3 for Bob
    // false asks for the chunks not marked deleted, one per distinct chunk, in the order of their
    // first delivery.
    auto contacts = distinctChunks<ContactChunk>(received, false);
    ASSERT_EQ(contacts.size(), 2u);
    expectContact(contacts[0], {"Ann", {{"13812345678", kAddressPhone}, {"ann@example.org", kAddressEmail}}});
    expectContact(contacts[1], {"Bob", {{"555-0100", kAddressPhone}, {" 20 7946 0000", kAddressPhone}}});
    EXPECT_EQ(contacts[0]->contactID, 1);
    EXPECT_EQ(contacts[1]->contactID, 2);
    // the chunk grows between deliveries
    auto first = std::dynamic_pointer_cast<ContactChunk>(received[0].state);
    EXPECT_EQ(first->infoCount(), 0u);
    EXPECT_EQ(first->name, "Ann");
    // The third delivery is Ann's last row, so it points at the same chunk object as the first.
    EXPECT_EQ(received[2].chunk, received[0].chunk);
    EXPECT_EQ(received[2].total, 6u);
    // the filter saw every carved record and dropped them all
    EXPECT_EQ(analysis->getItemCount(), 2u);
    EXPECT_EQ(callback->sequence().back(), "end");
}

// Android keeps a raw contact of a synced account with deleted=1 until the
// next sync: read with SQL, it is one deleted contact, judged and
// delivered once with all its rows.
TEST_P(ContactLayouts, RawContactsMarkedDeletedAreDeliveredAsDeleted) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, GetParam().tables());
    addMimetypes(db);
    addContact(db, "Ann", {"555-0100"});
    // The id is kept so the test can check that the deleted chunk carries this raw contact's own
    // id.
    const int64_t pending = addContact(db, "Pending Delete", {"777", "+44 20 7946 0000"}, {"p@example.org"},
                                       /*markedDeleted=*/true);
    // Carved records (contactID 0) are dropped: the carver may also find
    // this contact's bytes.
    auto fromSql = [](const ChunkPtr &chunk) {
        auto contact = std::static_pointer_cast<ContactChunk>(chunk);
        return contact->contactID != 0 && contact->name == "Pending Delete";
    };
    auto callback = std::make_shared<RecordingCallback>();
    callback->keep = fromSql;
    run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 6.0), {db}, {}, callback);

    // Counting filter calls for this contact's SQL chunk shows it was judged once, not once per
    // data row.
    std::vector<RecordingCallback::Event> judged;
    for (const auto &event : callback->events())
        if (event.what == "filter" && fromSql(event.chunk)) judged.push_back(event);
    ASSERT_EQ(judged.size(), 1u);
    // The snapshot taken when the filter is called already has all three entries, so the filter
    // sees the whole contact.
    EXPECT_EQ(std::static_pointer_cast<ContactChunk>(judged[0].state)->infoCount(), 3u);  // whole when judged
    auto existing = distinctChunks<ContactChunk>(callback->received(), false);
    ASSERT_EQ(existing.size(), 1u);
    EXPECT_EQ(existing[0]->name, "Ann");
    // The deleted contact must arrive in a single delivery although it has four rows, unlike a
    // live contact, which is delivered once per row.
    size_t deliveries = 0;
    ContactChunkPtr deleted;
    for (const auto &event : callback->received()) {
        if (!event.chunk->isDeleted) continue;
        ++deliveries;
        deleted = std::static_pointer_cast<ContactChunk>(event.chunk);
    }
    EXPECT_EQ(deliveries, 1u);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->isDeleted);
    EXPECT_EQ(deleted->contactID, pending);
    expectContact(deleted, {"Pending Delete",
                            {{"777", kAddressPhone}, {" 20 7946 0000", kAddressPhone}, {"p@example.org", kAddressEmail}}});
}

// The lambda turns each case's name into the instance suffix, such as
// ExistingContactsInOrderOncePerRow/android60.
INSTANTIATE_TEST_SUITE_P(Layouts, ContactLayouts,
                         ::testing::Values(LayoutCase{"android44", layout::contacts44},
                                           LayoutCase{"android60", layout::contacts60},
                                           LayoutCase{"android10", layout::contacts10}),
                         [](const auto &info) { return info.param.name; });

TEST(ContactRealFile, AospContactsDatabase) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    // The test works on a copy so the file under testdata is left unchanged; run builds its own
    // callback here and returns it.
    std::filesystem::copy_file(testdata("contacts2-v1603.db"), db);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 12.0), {db});
    auto contacts = distinctChunks<ContactChunk>(callback->received(), false);
    ASSERT_EQ(contacts.size(), 2u);
    expectContact(contacts[0], {"Test Test", {{"(631) 605-6461", kAddressPhone}}});
    expectContact(contacts[1], {"Hhh Sss", {{"(987) 654-3210", kAddressPhone}}});
}

TEST(ContactDeleted, CarvedContactsOfA44DatabaseAreDeliveredAsDeleted) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, layout::contacts44());
    addMimetypes(db);
    addContact(db, "Alice Kept", {"5550001"});
    const int64_t gone = addContact(db, "Zed Removed", {"5559876"}, {"zed@example.org"});
    const int64_t refused = addContact(db, "Yan Refused", {"5554321"});
    // Both contacts lose their data rows and their raw_contacts row, so only carving can bring
    // them back.
    for (int64_t id : {gone, refused})
        deleteRows(db, "DELETE FROM data WHERE raw_contact_id = " + std::to_string(id) +
                           "; DELETE FROM raw_contacts WHERE _id = " + std::to_string(id) + ";");

    // The filter refuses one of the two.
    auto callback = std::make_shared<RecordingCallback>();
    callback->keep = [](const ChunkPtr &chunk) {
        auto contact = std::dynamic_pointer_cast<ContactChunk>(chunk);
        return contact->name != "Yan Refused";
    };
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 4.4);
    run(analysis, {db}, {}, callback);

    auto existing = distinctChunks<ContactChunk>(callback->received(), false);
    ASSERT_EQ(existing.size(), 1u);
    EXPECT_EQ(existing[0]->name, "Alice Kept");
    // true asks for the chunks marked deleted; Yan's is absent because the filter refused it.
    auto deleted = distinctChunks<ContactChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 1u);
    // numbers before addresses, under its raw contact
    expectContact(deleted[0], {"Zed Removed", {{"5559876", kAddressPhone}, {"zed@example.org", kAddressEmail}}});
    EXPECT_EQ(deleted[0]->contactID, gone);

    // The filter was asked about both carved contacts (not about the live
    // one), with the delivered chunks so far; only the kept one was
    // delivered.
    size_t filtered = 0;
    // existing counts the chunks already delivered. Alice's live rows come before either carved
    // contact is judged, hence at least 1.
    for (const auto &event : callback->events())
        if (event.what == "filter") {
            ++filtered;
            EXPECT_EQ(event.type, kAnalysisContacts);
            EXPECT_GE(event.existing, 1u);
        }
    EXPECT_EQ(filtered, 2u);
    // total counts every chunk found, the refused one included: 1 live plus 2 carved gives 3.
    EXPECT_EQ(callback->received().back().total, 3u);  // 1 existing + 2 carved
    EXPECT_EQ(analysis->getItemCount(), 2u);
}

// What a user expects of deleted data rows: a number deleted from a
// contact that still lives shows under that contact's name, alone; a whole
// deleted contact shows with all it had; a value the contact still holds,
// or an old name alone, is no deleted contact.
TEST(ContactDeleted, DeletedDataRowsOfLivingAndOfDeletedContacts) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, layout::contacts60());
    addMimetypes(db);
    // Ann will lose one of her two numbers, Cid everything, Dee a number that is written again,
    // and Eve her name row, which a new name replaces.
    const int64_t ann = addContact(db, "Ann Living", {"5550111", "5550222"}, {"ann@example.org"});
    const int64_t cid = addContact(db, "Cid Gone", {"5550333"}, {"cid@example.org"});
    const int64_t dee = addContact(db, "Dee Same", {"5550444"});
    const int64_t eve = addContact(db, "Eve Old", {"5550555"});
    auto raw = [](int64_t id) { return std::to_string(id); };
    // In the ids addMimetypes gives, 5 marks a phone row and 7 a name row.
    deleteRows(db, "DELETE FROM data WHERE raw_contact_id = " + raw(ann) + " AND data1 = '5550222';"
                   "DELETE FROM data WHERE raw_contact_id = " + raw(cid) + ";"
                   "DELETE FROM raw_contacts WHERE _id = " + raw(cid) + ";"
                   "DELETE FROM data WHERE raw_contact_id = " + raw(dee) + " AND mimetype_id = 5;"
                   "DELETE FROM data WHERE raw_contact_id = " + raw(eve) + " AND mimetype_id = 7;"
                   "UPDATE raw_contacts SET display_name = 'Eve New' WHERE _id = " + raw(eve) + ";");
    // Dee's number is written again (an edit), Eve renamed.
    execSql(db, "INSERT INTO data (mimetype_id, raw_contact_id, data1) VALUES (5, " + raw(dee) + ", '5550444'), "
                "(7, " + raw(eve) + ", 'Eve New');");

    // Two deleted contacts are expected: Ann with 5550222 alone, and Cid whole. Dee's 5550444 is
    // still held, and Eve's old name has no address, so neither yields one. The live contacts are
    // Ann, Dee and Eve, hence 3.
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 6.0), {db});
    auto deleted = distinctChunks<ContactChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0]->contactID, ann);
    expectContact(deleted[0], {"Ann Living", {{"5550222", kAddressPhone}}});
    EXPECT_EQ(deleted[1]->contactID, cid);
    expectContact(deleted[1], {"Cid Gone", {{"5550333", kAddressPhone}, {"cid@example.org", kAddressEmail}}});
    EXPECT_EQ(distinctChunks<ContactChunk>(callback->received(), false).size(), 3u);
}

// A deleted contact whose name row is gone (written over) is named by its
// deleted raw_contacts row, when that row kept its id: here on a page the
// delete freed whole.
TEST(ContactDeleted, NameOfTheDeletedRawContactWhenTheNameRowIsGone) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, layout::contacts60());
    addMimetypes(db);
    addContact(db, "Gil Living", {"5550777"});
    std::vector<int64_t> gone;
    // The 120 extra contacts fill enough pages that the later delete frees a page whole, and Fay's
    // raw_contacts row sits on it.
    for (int i = 0; i < 120; ++i) gone.push_back(addContact(db, "Person " + std::to_string(i), {std::to_string(5551000 + i)}));
    const int64_t fay = addContact(db, "Fay Nameless", {"5550666"});
    gone.push_back(fay);
    const std::string raw = std::to_string(fay);
    // SQLite's secure_delete overwrites the content of the deleted name row, so Fay's name cannot
    // be read from data and must come from raw_contacts.
    execSql(db, "PRAGMA secure_delete = ON; DELETE FROM data WHERE raw_contact_id = " + raw + " AND mimetype_id = 7;");
    // Everything but the first raw contact, Gil, is then deleted.
    deleteRows(db, "DELETE FROM data WHERE raw_contact_id <> 1; DELETE FROM raw_contacts WHERE _id <> 1;");

    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 6.0), {db});
    auto deleted = distinctChunks<ContactChunk>(callback->received(), true);
    // Other deleted people may be found as well; the test needs only Fay's chunk, picked by her
    // raw contact id.
    const auto found = std::find_if(deleted.begin(), deleted.end(), [&](const auto &c) { return c->contactID == fay; });
    ASSERT_NE(found, deleted.end());
    expectContact(*found, {"Fay Nameless", {{"5550666", kAddressPhone}}});
}

// The kind of a data row comes from the file's own mimetypes table, not
// from the ids a fresh database gives.
TEST(ContactDeleted, MimetypeIdsOfTheFilesOwnTable) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, layout::contacts60());
    // e-mail and phone swap ids; the name keeps 7
    execSql(db, "INSERT INTO mimetypes (_id, mimetype) VALUES (1, 'vnd.android.cursor.item/phone_v2'), "
                "(5, 'vnd.android.cursor.item/email_v2'), (7, 'vnd.android.cursor.item/name');");
    // addContact stores its second list under 1 and its first under 5, so the arguments are
    // swapped. Read through this file's table, 5550999 is a phone and the address is an e-mail,
    // and the phone comes first.
    const int64_t gone = addContact(db, "Swapped Ids", {"swap@example.org"}, {"5550999"});
    deleteRows(db, "DELETE FROM data WHERE raw_contact_id = " + std::to_string(gone) + ";");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 6.0), {db});
    auto deleted = distinctChunks<ContactChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 1u);
    expectContact(deleted[0], {"Swapped Ids", {{"5550999", kAddressPhone}, {"swap@example.org", kAddressEmail}}});
}

// The last case shows the prefix cut on an e-mail: "x+49123" loses everything up to the "+" and
// the two characters after it, leaving "123".
TEST(ContactRows, RowRules) {
    TempDir dir;
    const std::string db = dir.path("empty.db");
    // The table exists only so that the file is a database; each case's rows come from its query
    // text alone.
    execSql(db, "CREATE TABLE t (x);");
    // deliveries is how many rows reach the callback; contact is the expected final state of the
    // last delivered chunk.
    struct Case {
        const char *name;
        const char *sql;
        size_t deliveries;
        Expected contact;
    } cases[] = {
        {"three rows of record 12 make one chunk",
         "SELECT '12' AS record_id, '7' AS type_id, 'Ann' AS value UNION ALL "
         "SELECT '12', '5', '+8613800000000' UNION ALL SELECT '12', '1', 'a@b.c'",
         3, {"Ann", {{"13800000000", kAddressPhone}, {"a@b.c", kAddressEmail}}}},
        {"value before type_id adds nothing", "SELECT '3' AS record_id, '555' AS value, '5' AS type_id", 1, {"<none>", {}}},
        {"type_id 2 keeps the empty state", "SELECT '3' AS record_id, '2' AS type_id, '555' AS value", 1, {"<none>", {}}},
        {"a later name row replaces the name",
         "SELECT '4' AS record_id, '7' AS type_id, 'Old' AS value UNION ALL SELECT '4', '7', 'New'", 2, {"New", {}}},
        {"a row without record id is ignored", "SELECT NULL AS record_id, '7' AS type_id, 'X' AS value", 0, {}},
        {"e-mail values pass through EraseArea too", "SELECT '5' AS record_id, '1' AS type_id, 'x+49123' AS value", 1,
         {"<none>", {{"123", kAddressEmail}}}},
    };
    for (const auto &c : cases) {
        auto analysis = std::make_shared<ContactAnalysis>();
        // The case's query goes in the second list and the first stays empty, so these rows are
        // all the analysis reads.
        analysis->setQueries({}, {c.sql});
        auto callback = run(analysis, {db});
        auto received = callback->received();
        ASSERT_EQ(received.size(), c.deliveries) << c.name;
        // With no delivery there is no chunk to compare.
        if (c.deliveries == 0) continue;
        SCOPED_TRACE(c.name);
        expectContact(std::dynamic_pointer_cast<ContactChunk>(received.back().chunk), c.contact);
    }
}

// A stand-in carver returning fixed records.
struct FakeContacts {
    // Each record holds name, kind3, phone and email texts in that order; a null entry means the
    // field is absent.
    static inline std::vector<std::array<const char *, 4>> records;  // name, kind3, phone, email
    // Allocates one zeroed entry more than there are records, fills the others from the texts, and
    // adds to *count rather than setting it.
    static int search(double, AndroidROM, const char *, ContactInfo **out, int *count) {
        auto *array = static_cast<ContactInfo *>(calloc(records.size() + 1, sizeof(ContactInfo)));
        for (size_t i = 0; i < records.size(); ++i)
            array[i] = {carvedText(records[i][0]), carvedText(records[i][1]), carvedText(records[i][2]),
                        carvedText(records[i][3])};
        *out = array;
        *count += static_cast<int>(records.size());
        return 0;
    }
    static void release(ContactInfo *array, int count) {
        releaseStandIn(array, count, &ContactInfo::name, &ContactInfo::kind3Text, &ContactInfo::phone,
                       &ContactInfo::email);
    }
};

TEST(ContactDeleted, CarvedRecordsBecomeChunksAsTheyAre) {
    // The "$& @" tails and the "+86" prefix stay: carved values are taken as found, whereas values
    // from SQL rows lose such prefixes.
    FakeContacts::records = {
        {"Ann$& @Anna", nullptr, "+8613800000000$& @555", "a@b.c"},
        {"Jo\xff\xfe", nullptr, "123", nullptr},
        {nullptr, nullptr, nullptr, "only@mail"},
        {"Read at the wrong place", nullptr, "12\xff", nullptr},  // skipped
    };
    // Starting from carverDefaults and replacing only the contact search and free functions leaves
    // the other carver functions as they were.
    CarverFunctions functions = carverDefaults();
    functions.searchContact = FakeContacts::search;
    functions.freeContact = FakeContacts::release;
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, "CREATE TABLE t (x);");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, 17, 6.0, withCarver(functions)), {db});
    auto deleted = distinctChunks<ContactChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 3u);
    // In a carved record the e-mail comes before the phone, the reverse of the order used for SQL
    // rows.
    expectContact(deleted[0], {"Ann$& @Anna", {{"a@b.c", kAddressEmail}, {"+8613800000000$& @555", kAddressPhone}}});
    // a name with bytes that are not UTF-8 keeps the rest of its text
    expectContact(deleted[1], {"Jo\xEF\xBF\xBD\xEF\xBF\xBD", {{"123", kAddressPhone}}});
    expectContact(deleted[2], {"<none>", {{"only@mail", kAddressEmail}}});
}

TEST(PairContactNames, WholeTextCaseIgnoredOncePerContact) {
    TempDir dir;
    const std::string db = dir.path("empty.db");
    execSql(db, "CREATE TABLE t (x);");
    auto analysis = std::make_shared<ContactAnalysis>();
    // Record 1 is Ann, with e-mail "abc" and the same number twice; record 2 is Bob, with that
    // number; record 3 is a number with no name.
    analysis->setQueries({}, {"SELECT '1' AS record_id, '7' AS type_id, 'Ann' AS value UNION ALL "
                              "SELECT '1', '1', 'abc' UNION ALL SELECT '1', '5', '13800000000' UNION ALL "
                              "SELECT '1', '5', '13800000000' UNION ALL "
                              "SELECT '2', '7', 'Bob' UNION ALL SELECT '2', '5', '13800000000' UNION ALL "
                              "SELECT '3', '5', '13800000000'"});
    run(analysis, {db});
    struct Case {
        const char *number;
        std::vector<std::string> names;
    } cases[] = {{"ABC", {"Ann"}}, {"138", {}}, {"13800000000", {"Ann", "Bob"}}, {"", {}}, {"abcd", {}}};
    // "ABC" matches Ann's "abc" when case is ignored. "138" is only part of a value and matches
    // nothing. "13800000000" names Ann once despite her two rows, then Bob, but not the nameless
    // record 3. An empty text matches nothing.
    for (const auto &c : cases) EXPECT_EQ(analysis->pairContactNames(c.number), c.names) << c.number;
}

}  // namespace

namespace {

// The data rows are read by column name: every layout gives its deleted
// contacts, a raw contact whose data rows alone were deleted too.
class ContactDeletedLayouts : public ::testing::TestWithParam<DeletedLayoutCase> {};

// Gone's raw_contacts row stays and only its data rows are deleted; carverReachesIt says whether
// the carver is expected to find the name and number again.
TEST_P(ContactDeletedLayouts, DeletedContactFoundInEveryLayout) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, GetParam().tables());
    addMimetypes(db);
    addContact(db, "Kept Person", {"5550001"});
    const int64_t gone = addContact(db, "Gone Person", {"5550002"});
    deleteRows(db, "DELETE FROM data WHERE raw_contact_id = " + std::to_string(gone) + ";");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisContacts, GetParam().rom, GetParam().version), {db});
    auto existing = distinctChunks<ContactChunk>(callback->received(), false);
    ASSERT_EQ(existing.size(), 1u);  // the raw contact row remains, its data rows are gone
    bool found = false;
    for (const auto &chunk : distinctChunks<ContactChunk>(callback->received(), true))
        found = found || (chunk->name == "Gone Person" && chunk->address(0) == "5550002");
    EXPECT_EQ(found, GetParam().carverReachesIt);
    EXPECT_EQ(callback->events().back().what, "end");
}

// Each case gives the name suffix, the table SQL, the rom and version passed to CreateAnalysisObj,
// and whether the deleted contact should be found.
INSTANTIATE_TEST_SUITE_P(Layouts, ContactDeletedLayouts,
                         ::testing::Values(DeletedLayoutCase{"android44", layout::contacts44, 17, 4.4, true},
                                           DeletedLayoutCase{"android60", layout::contacts60, 17, 6.0, true},
                                           DeletedLayoutCase{"android10", layout::contacts10, 17, 10.0, true}),
                         [](const auto &info) { return info.param.name; });

}  // namespace
