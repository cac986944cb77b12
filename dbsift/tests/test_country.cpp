/*
 * Table-driven test of CCountryCode::EraseArea, which edits its string in place. Going by the
 * expected values, it drops everything up to and including a '+' and the longest recognised
 * calling code right after it. It leaves the string unchanged when there is no '+', when the code
 * is unknown, or when nothing follows the code: "+86" and "+1876" stay as they are.
 */
#include <gtest/gtest.h>

#include "dbsift/country.h"

namespace {

// Plain C strings let each row be written inline in the Values list; the input is copied into a
// std::string before the call.
struct EraseCase {
    const char *input;
    const char *expected;
};

class EraseAreaTest : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseAreaTest, StripsTheRecognisedCallingCode) {
    std::string text = GetParam().input;
    // "+12685551234" loses the longer code 1268 and becomes "5551234", but in "+1 268 555" the
    // space breaks that code, so only "1" goes.
    CCountryCode::EraseArea(text);
    EXPECT_EQ(text, GetParam().expected) << "input " << GetParam().input;
}

// The rows after the inline comment check one code each against its neighbours: "+420123" is
// stripped to "123", but "+422123" and "+424123" are left whole.
INSTANTIATE_TEST_SUITE_P(
    Table, EraseAreaTest,
    ::testing::Values(
        EraseCase{"+8613812345678", "13812345678"}, EraseCase{"+85291234567", "91234567"},
        EraseCase{"+12685551234", "5551234"}, EraseCase{"+15551234567", "5551234567"},
        EraseCase{"+1 268 555", " 268 555"}, EraseCase{"008613812345678", "008613812345678"},
        EraseCase{"+2812345", "+2812345"}, EraseCase{"+86", "+86"}, EraseCase{"ab+4930123", "30123"},
        EraseCase{"", ""}, EraseCase{"12345", "12345"},
        // one code per row of the table, longest match first
        EraseCase{"+4420794", "20794"}, EraseCase{"+420123", "123"}, EraseCase{"+422123", "+422123"},
        EraseCase{"+424123", "+424123"}, EraseCase{"+50x123", "+50x123"}, EraseCase{"+501123", "123"},
        EraseCase{"+0123", "+0123"}, EraseCase{"+83123", "+83123"}, EraseCase{"+87123", "+87123"},
        EraseCase{"+89123", "+89123"}, EraseCase{"+80123", "+80123"}, EraseCase{"+997123", "+997123"},
        EraseCase{"+999123", "+999123"}, EraseCase{"+998123", "123"}, EraseCase{"+7495123", "495123"},
        EraseCase{"+33612345678", "612345678"}, EraseCase{"+351912", "912"}, EraseCase{"+383123", "+383123"},
        EraseCase{"+389123", "123"}, EraseCase{"+216123", "123"}, EraseCase{"+214123", "+214123"},
        EraseCase{"+247123", "+247123"}, EraseCase{"+248123", "123"}, EraseCase{"+671123", "+671123"},
        EraseCase{"+672123", "123"}, EraseCase{"+693123", "+693123"}, EraseCase{"+855123", "123"},
        EraseCase{"+854123", "+854123"}, EraseCase{"+886912", "912"}, EraseCase{"+978123", "+978123"},
        EraseCase{"+9715012", "5012"}, EraseCase{"+1876555", "555"}, EraseCase{"+1877555", "877555"},
        EraseCase{"+1", "+1"}, EraseCase{"+1876", "+1876"}, EraseCase{"tel:+49 30 1234", " 30 1234"},
        EraseCase{"+ 49301234", "+ 49301234"}));

}  // namespace
