// Phone listing and properties against a stand-in adb.

#include <cstring>
#include <string>

#include "AdbStandIn.h"
#include "devlink/adb.h"
#include "devlink/memory.h"

using namespace devlink_test;

namespace {

class Phones : public AdbStandIn {
protected:
    void answerProperties(const std::string &serial, const std::string &version, const std::string &maker,
                          const std::string &model) {
        // Each answer ends in CR LF, as a phone shell prints it; the stored fields come back
        // without it.
        answer("-s " + serial + " shell getprop ro.build.version.release", version + "\r\n");
        answer("-s " + serial + " shell getprop ro.product.manufacturer", maker + "\r\n");
        answer("-s " + serial + " shell getprop ro.product.model", model + "\r\n");
    }
};

TEST_F(Phones, ListingGivesOneRecordPerDeviceOrUnauthorizedPhone) {
    // The offline phone is dropped, so DEV and UNA make the two records, in listing order.
    answer("devices",
           "List of devices attached\nOFF\toffline\nDEV\tdevice\nUNA\tunauthorized\n\n");
    answerProperties("DEV", "4.4.2", "samsung", "SM-G900F is a model name of forty chars");
    // Answers exist for UNA, so empty fields show that no property is read for an unauthorized
    // phone.
    answerProperties("UNA", "should", "not", "be asked");

    AndBaseInfo *list = nullptr;
    int count = 0;
    ASSERT_EQ(AdbGetPhoneList(&list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0].serial, "DEV");
    EXPECT_EQ(list[0].authorized, 1);
    EXPECT_EQ(list[0].present, 1);
    EXPECT_STREQ(list[0].version, "4.4.2");
    EXPECT_STREQ(list[0].manufacturer, "samsung");
    // The 39-character model is cut to its first 31 characters.
    EXPECT_EQ(std::string(list[0].model), std::string("SM-G900F is a model name of forty chars").substr(0, 31));
    EXPECT_STREQ(list[1].serial, "UNA");
    EXPECT_EQ(list[1].authorized, 0);
    EXPECT_EQ(list[1].present, 1);
    const AndBaseInfo empty{};
    EXPECT_EQ(std::memcmp(list[1].version, empty.version, 96), 0);  // no property asked
    // The list is allocated by the library and released with DevlinkFree.
    DevlinkFree(list);
    EXPECT_EQ(AdbGetPhoneCount(), 2);
    // Pins the record's size at 130 bytes.
    EXPECT_EQ(sizeof(AndBaseInfo), 130u);
}

TEST_F(Phones, NoValidListingLeavesTheOutputsAlone) {
    // 0x1 is never dereferenced; it only shows whether the function wrote list.
    AndBaseInfo *list = reinterpret_cast<AndBaseInfo *>(0x1);
    int count = 7;
    for (const char *listing : {"List of devices attached\n\n",
                                "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n",
                                "", "List of devices attached\nOFF\toffline\n\n"}) {
        // An empty listing, daemon messages alone, empty output and a listing with only an offline
        // phone all give 1 and leave list and count untouched, and the phone count drops to 0.
        answer("devices", listing);
        EXPECT_EQ(AdbGetPhoneList(&list, &count), 1) << listing;
        EXPECT_EQ(list, reinterpret_cast<AndBaseInfo *>(0x1));
        EXPECT_EQ(count, 7);
        EXPECT_EQ(AdbGetPhoneCount(), 0) << listing;
    }
}

TEST_F(Phones, RefreshFollowsAuthorisationAndRemoval) {
    AndBaseInfo info{};
    std::strcpy(info.serial, "P1");
    answer("devices", "List of devices attached\nP1\tunauthorized\n\n");
    // An unauthorized phone is present but not authorized, and its model stays empty because no
    // property is read.
    EXPECT_EQ(AdbRereshDevInfo(&info), 0);
    EXPECT_EQ(info.present, 1);
    EXPECT_EQ(info.authorized, 0);
    EXPECT_STREQ(info.model, "");

    answer("devices", "List of devices attached\nP1\tdevice\n\n");
    answerProperties("P1", "10", "Xiaomi", "Mi 9");
    EXPECT_EQ(AdbRereshDevInfo(&info), 0);
    EXPECT_EQ(info.authorized, 1);
    EXPECT_STREQ(info.version, "10");
    EXPECT_STREQ(info.manufacturer, "Xiaomi");
    EXPECT_STREQ(info.model, "Mi 9");

    answer("devices", "List of devices attached\nOTHER\tdevice\n\n");
    // When the listing is valid but lacks the serial, the result is still 0 and only present
    // changes.
    EXPECT_EQ(AdbRereshDevInfo(&info), 0);
    EXPECT_EQ(info.present, 0);
    EXPECT_EQ(info.authorized, 1);  // keeps its last value

    info.present = 1;
    answer("devices", "List of devices attached\n\n");
    // An empty listing is not valid, so the result is 1, yet present is still cleared.
    EXPECT_EQ(AdbRereshDevInfo(&info), 1);
    EXPECT_EQ(info.present, 0);
}

TEST_F(Phones, PropertyOfAVanishedPhoneLeavesTheField) {
    char field[DEVLINK_INFO_TEXT_SIZE] = "old";
    // answerError gives the text as adb's error output; the device-not-found wording makes the
    // getter return 1 and leave the field as it was.
    answerError("-s GONE shell getprop ro.product.model", "error: device 'GONE' not found\n");
    EXPECT_EQ(AdbGetPhoneProductModel("GONE", field), 1);
    EXPECT_STREQ(field, "old");
    answerError("-s GONE shell getprop ro.product.manufacturer", "error: device not found\n");
    EXPECT_EQ(AdbGetPhoneManufacture("GONE", field), 1);
    EXPECT_STREQ(field, "old");
    // A null serial or a null field returns -1.
    EXPECT_EQ(AdbGetPhoneSoftVersion(nullptr, field), -1);
    EXPECT_EQ(AdbGetPhoneSoftVersion("GONE", nullptr), -1);
}

TEST_F(Phones, RootTestReadsTheIdAnswer) {
    bool root = false;
    answer("-s R shell id", "uid=0(root) gid=0(root)\n");
    // The answer of shell id sets the flag, and the function returns 0 for both root and non-root
    // answers.
    EXPECT_EQ(AdbIsAdbRoot("R", &root), 0);
    EXPECT_TRUE(root);
    answer("-s S shell id", "uid=2000(shell) gid=2000(shell)\n");
    EXPECT_EQ(AdbIsAdbRoot("S", &root), 0);
    EXPECT_FALSE(root);
    EXPECT_EQ(AdbIsAdbRoot(nullptr, &root), -1);
}

}  // namespace
