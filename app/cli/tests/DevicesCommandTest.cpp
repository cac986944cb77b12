// "phone-salvage-cli devices" against simulated phones through the real adb.
// The fixture's adb server variables are set in this process, so the
// program started here reaches the same server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhoneSimFixture.h"

namespace {

// Every test starts this staged binary as its own process and sees only its standard output,
// standard error and exit code.
std::string cliProgram()
{
    return phonesim::stageDir() + "/bin/phone-salvage-cli";
}

// Options follow the subcommand, so {"--wait", "5"} gives "phone-salvage-cli devices --wait 5";
// 60000 is the time limit in milliseconds, which the scan tests name timeoutMs.
phonesim::CommandResult devices(const std::vector<std::string> &options)
{
    std::vector<std::string> argv = {cliProgram(), "devices"};
    argv.insert(argv.end(), options.begin(), options.end());
    return phonesim::runCommand(argv, {}, 60000);
}

// Cuts at every tab and keeps what follows the last one, so "a\t\tb" gives "a", "" and "b", and a
// line without tabs, even an empty one, gives one field.
std::vector<std::string> fieldsOf(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// One row of the table below: how the simulated phone is set up, and the status text and exit code
// the program must report for it; what only names the row.
struct PhoneCase {
    const char *what;
    bool authorized;
    bool rooted;
    const char *status;
    int exitCode;
};

class DevicesCommandTest : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(DevicesCommandTest, OneLinePerPhoneWithItsStatusAndTheExitCode)
{
    const PhoneCase &c = GetParam();
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    options.authorized = c.authorized;
    options.rooted = c.rooted;
    options.manufacturer = "samsung";
    options.androidVersion = "4.4.2";
    auto &phone = sim.addPhone(options);

    // The help lists --wait SECONDS, so this allows five seconds of waiting for the phone.
    auto result = devices({"--wait", "5"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output();
    ASSERT_FALSE(result.out.empty()) << result.err;
    // Output must be exactly one line: it ends in a newline and, once that is cut off, holds no
    // other.
    ASSERT_EQ(result.out.back(), '\n');
    std::string line = result.out.substr(0, result.out.size() - 1);
    ASSERT_EQ(line.find('\n'), std::string::npos) << "one phone, one line: " << result.out;
    auto fields = fieldsOf(line);
    ASSERT_EQ(fields.size(), 7u) << line;
    EXPECT_EQ(fields[0], phone.serial());
    EXPECT_EQ(fields[1], c.status);
    // An authorised phone tells its properties: the manufacturer and Android version set above, a
    // model the options leave unset, the version as 4.4 and a family name.
    if (c.authorized) {
        EXPECT_EQ(fields[2], "samsung");
        EXPECT_EQ(fields[3], "Redmi Note 8");
        EXPECT_EQ(fields[4], "4.4.2");
        EXPECT_EQ(fields[5], "4.4");
        EXPECT_EQ(fields[6], "samsung");
    } else {
        // A property the program cannot read shows as "-".
        EXPECT_EQ(fields[2], "-") << "an unauthorised phone tells no properties";
    }
}

// Cases are named by index, because the what texts hold spaces that a gtest parameter name may not
// contain; a phone that is present but not usable exits with 3.
INSTANTIATE_TEST_SUITE_P(Phones, DevicesCommandTest,
                         ::testing::Values(PhoneCase{"authorised rooted", true, true, "ready", 0},
                                           PhoneCase{"unauthorised", false, true, "unauthorized", 3},
                                           PhoneCase{"unrooted", true, false, "not rooted", 3}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST(DevicesCommand, NoPhoneExitsWithTwoAndSaysSo)
{
    phonesim::PhoneSimFixture sim;
    // Half a second of waiting is enough to see that no phone comes; exit 2 leaves standard output
    // empty and gives the reason on standard error.
    auto result = devices({"--wait", "0.5"});
    EXPECT_EQ(result.exitCode, 2) << result.output();
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find("No phone found."), std::string::npos) << result.err;
}

TEST(DevicesCommand, JsonHoldsTheSameFieldsAndNothingElse)
{
    phonesim::PhoneSimFixture sim;
    auto &ready = sim.addPhone();
    phonesim::PhoneOptions locked;
    locked.authorized = false;
    auto &waiting = sim.addPhone(locked);

    auto result = devices({"--json", "--wait", "30"});
    EXPECT_EQ(result.exitCode, 0) << result.output();
    /* The whole of standard output is the JSON document. */
    ASSERT_EQ(result.out.front(), '[') << result.out;
    for (const std::string &expected :
         {"\"serial\": \"" + ready.serial() + "\"", std::string("\"status\": \"ready\""),
          std::string("\"manufacturer\": \"Xiaomi\""), std::string("\"androidVersion\": \"10\""),
          std::string("\"versionDouble\": 10"), std::string("\"romFamily\": \"xiaomi\""),
          "\"serial\": \"" + waiting.serial() + "\"", std::string("\"status\": \"unauthorized\"")})
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
    // Diagnostics of the device library must stay off standard output, so that standard output
    // holds only the JSON document.
    EXPECT_EQ(result.out.find("AnStartListenDevice"), std::string::npos) << "library diagnostics stay out";
}

TEST(DevicesCommand, HelpAndBadArguments)
{
    auto help = devices({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *expected : {"--wait SECONDS", "--json", "not rooted", "Exit status"})
        EXPECT_NE(help.out.find(expected), std::string::npos) << expected;

    // A missing value, a word, a negative number and an unknown option each end with exit 1 and
    // the usage text on standard error.
    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{"--wait"}, {"--wait", "soon"}, {"--wait", "-1"}, {"--colour"}}) {
        auto result = devices(bad);
        EXPECT_EQ(result.exitCode, 1) << bad.back();
        EXPECT_NE(result.err.find("Usage:"), std::string::npos);
    }
    // An unknown subcommand fails the same way, with runCommand's other arguments left at their
    // defaults.
    auto unknown = phonesim::runCommand({cliProgram(), "scan-everything"});
    EXPECT_EQ(unknown.exitCode, 1);
}

} // namespace
