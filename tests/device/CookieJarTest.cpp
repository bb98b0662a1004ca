// How long a cookie set with Max-Age lives, measured on the store's own
// clock argument so that the instant within a second can be chosen.
#include "device/CookieJar.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct TAgeCase {
    const char* Name;
    TCookieJar::TClock::duration SetAt;     // within the second
    TCookieJar::TClock::duration AskedAfter;
    bool Sent;
};

void PrintTo(const TAgeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class MaxAge : public testing::TestWithParam<TAgeCase> {};

TEST_P(MaxAge, CookieLivesItsWholeAge)
{
    const auto second = TCookieJar::TClock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1));
    const auto set = second + GetParam().SetAt;
    TCookieJar jar;
    jar.Store("adapter", "s=1; path=/; Max-Age=1", set);
    EXPECT_EQ(jar.Header("adapter", "/admin/advanced", set + GetParam().AskedAfter), GetParam().Sent ? "s=1" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cookies, MaxAge,
    testing::Values(TAgeCase{"LateInTheSecondSoonAfter", 999ms, 2ms, true},
                    TAgeCase{"LateInTheSecondJustBeforeItsAge", 999ms, 999ms, true},
                    TAgeCase{"LateInTheSecondAfterItsAge", 999ms, 1001ms, false},
                    TAgeCase{"OnTheSecondJustBeforeItsAge", 0ms, 999ms, true},
                    TAgeCase{"OnTheSecondAtItsAge", 0ms, 1000ms, false}),
    [](const auto& info) { return info.param.Name; });

} // namespace
