// The simulator's reader of compiled manifests, on manifests compiled by
// aapt (Debian's, against the framework's resources) and on damaged ones.
#include <gtest/gtest.h>

#include "ApkManifest.h"
#include "PhoneSimFixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Compiles a manifest with aapt and returns the binary AndroidManifest.xml.
std::string compile(const std::string& manifestXml)
{
    // The manifest and the built package share one fresh temporary folder, which is removed before
    // returning, so no case sees another case's output.
    std::string dir = phonesim::makeTempDir("apk-manifest");
    {
        // The temporary stream is flushed and closed at the end of this statement, so aapt reads
        // the whole text.
        std::ofstream(dir + "/AndroidManifest.xml") << manifestXml;
    }
    // aapt packs the manifest against the framework resources, which gives the android: attributes
    // their resource ids. A failure is reported with aapt's output, but the function still goes on
    // and returns whatever unzip prints.
    auto packed = phonesim::runCommand({PS_AAPT, "package", "-f", "-M", dir + "/AndroidManifest.xml", "-I",
                                        PS_FRAMEWORK_RES, "-F", dir + "/t.apk"});
    EXPECT_EQ(packed.exitCode, 0) << packed.output();
    // unzip -p writes the named entry to standard output, so the captured output is the compiled
    // manifest's bytes.
    auto unzipped = phonesim::runCommand({"unzip", "-p", dir + "/t.apk", "AndroidManifest.xml"});
    phonesim::removeTree(dir);
    return unzipped.out;
}

std::string manifestWith(const std::string& application)
{
    // The android namespace is declared so android:name compiles as the framework attribute. Every
    // case expects the package com.example.t.
    return "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.example.t\">"
           "<application>" +
           application + "</application></manifest>";
}

const std::string kLauncher =
    "<intent-filter><action android:name=\"android.intent.action.MAIN\"/>"
    "<category android:name=\"android.intent.category.LAUNCHER\"/></intent-filter>";

TEST(ApkManifestTest, PackageAndLaunchableActivityOfCompiledManifests)
{
    struct Case {
        const char* name;
        std::string application;
        const char* activity;
    };
    // ".Main" and "Main" both come out as com.example.t.Main, and a name with a dot inside is kept
    // as it is. An activity whose filter has MAIN but not LAUNCHER is passed over for the next
    // one. A launcher filter on a service, or no activity at all, gives an empty name.
    const Case cases[] = {
        {"relative name", "<activity android:name=\".Main\">" + kLauncher + "</activity>", "com.example.t.Main"},
        {"bare name", "<activity android:name=\"Main\">" + kLauncher + "</activity>", "com.example.t.Main"},
        {"full name", "<activity android:name=\"org.other.Start\">" + kLauncher + "</activity>", "org.other.Start"},
        {"first has MAIN only",
         "<activity android:name=\".A\"><intent-filter><action android:name=\"android.intent.action.MAIN\"/>"
         "</intent-filter></activity><activity android:name=\".B\">" + kLauncher + "</activity>",
         "com.example.t.B"},
        {"filter of a service", "<service android:name=\".S\">" + kLauncher + "</service>", ""},
        {"no activity", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto manifest = phonesim::readBinaryManifest(compile(manifestWith(c.application)), &why);
        ASSERT_TRUE(manifest) << why;
        EXPECT_EQ(manifest->package, "com.example.t");
        EXPECT_EQ(manifest->launchableActivity, c.activity);
    }
}

TEST(ApkManifestTest, TheShippedPackage)
{
    auto bytes = phonesim::runCommand({"unzip", "-p", phonesim::serviceApk(), "AndroidManifest.xml"}).out;
    std::string why;
    auto manifest = phonesim::readBinaryManifest(bytes, &why);
    ASSERT_TRUE(manifest) << why;
    EXPECT_EQ(manifest->package, "com.brightvale.service.android");
    EXPECT_EQ(manifest->launchableActivity, "com.java.service.MainActivity");
}

// Cut short anywhere or with any one byte changed, a manifest is read or
// refused, never read past its end.
TEST(ApkManifestTest, DamagedManifestsAreRefusedOrRead)
{
    const std::string good =
        compile(manifestWith("<activity android:name=\".Main\">" + kLauncher + "</activity>"));
    ASSERT_FALSE(good.empty());
    std::string why;
    // Every prefix from 0 bytes up to one byte short of the whole is tried. A prefix that is read
    // must still name a package, and a refused one must give a reason.
    for (size_t length = 0; length < good.size(); ++length) {
        auto manifest = phonesim::readBinaryManifest(std::string_view(good).substr(0, length), &why);
        if (manifest)
            EXPECT_FALSE(manifest->package.empty());
        else
            EXPECT_FALSE(why.empty());
    }
    // Each byte in turn is set to each of three values, so the manifest is parsed three times per
    // byte. Only the results that are accepted are checked.
    for (size_t at = 0; at < good.size(); ++at) {
        for (unsigned char value : {0x00, 0x7f, 0xff}) {
            std::string bad = good;
            bad[at] = static_cast<char>(value);
            auto manifest = phonesim::readBinaryManifest(bad, &why);
            if (manifest) {
                EXPECT_FALSE(manifest->package.empty());
            }
        }
    }
    // Plain-text XML is not the binary format, so it must be refused.
    EXPECT_FALSE(phonesim::readBinaryManifest("<manifest package=\"x\"/>", &why));
    EXPECT_FALSE(phonesim::readBinaryManifest("", &why));
}

}  // namespace
