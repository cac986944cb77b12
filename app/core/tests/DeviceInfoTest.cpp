/*
 * Tests SvAndDeviceInfo's static parsers for the version and manufacturer strings, and its reading
 * of a devlink AndBaseInfo record. The info object is built on a pointer to the record, and
 * changes made after construction show in its answers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/SvAndDeviceInfo.h"
#include "devlink/devlink.h"

namespace {

TEST(DeviceInfo, VersionDouble)
{
    const std::pair<const char *, double> cases[] = {
        {"4.4.2", 4.4}, {"5.1", 5.1}, {"7", 7.0}, {"4.10", 5.0}, {"", 0.0}, {"13", 13.0}, {"4.0.4", 4.0},
    };
    // The minor part counts tenths: "4.10" reads as 4 + 10/10 = 5.0, and an empty string reads as
    // 0.
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(SvAndDeviceInfo::versionDouble(text), expected) << text;
}

TEST(DeviceInfo, RomTypeByManufacturerInAnyCase)
{
    // The match ignores case but not a trailing space.
    const std::pair<const char *, SvRomType> cases[] = {
        {"samsung", SvRomSamsung}, {"Xiaomi", SvRomXiaomi}, {"HUAWEI", SvRomHuawei},
        {"Google", SvRomOther},    {"", SvRomOther},        {"Xiaomi ", SvRomOther},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(SvAndDeviceInfo::romType(text), expected) << text;
}

TEST(DeviceInfo, ReadsTheRecordLive)
{
    AndBaseInfo record{};
    strcpy(record.version, "4.4.2");
    strcpy(record.manufacturer, "samsung");
    /* A field filled to its end has no terminator. */
    memset(record.model, 'M', sizeof record.model);
    strcpy(record.serial, "127.0.0.1:5999");
    SvAndDeviceInfo info(&record);
    EXPECT_EQ(info.model(), QString(sizeof record.model, 'M'));
    EXPECT_DOUBLE_EQ(info.versionDouble(), 4.4);
    EXPECT_EQ(info.romType(), SvRomSamsung);
    EXPECT_FALSE(info.authorized());
    // Set after construction, yet authorized and connected report them, so the record is read on
    // each call.
    record.authorized = 1;
    record.present = 1;
    EXPECT_TRUE(info.authorized());
    EXPECT_TRUE(info.connected());
    EXPECT_FALSE(info.isRoot());
}

} // namespace
