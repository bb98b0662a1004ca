// Time limits are tested by timing them: an exchange that must end at its
// limit ends a little before it at the soonest and well before any other
// limit would end it, so a limit that is ignored fails the test. The bounds
// are generous, as tests share a busy machine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

struct TTimeBounds {
    std::chrono::milliseconds AtLeast, AtMost;
};

// Expects the action to throw Error, after a time within the bounds.
template <class Error, class Action>
void ExpectFailsWithin(const TTimeBounds& bounds, Action&& action)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(action(), Error);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), bounds.AtLeast.count()) << "ms: ended before its limit";
    EXPECT_LE(took.count(), bounds.AtMost.count()) << "ms: its limit was not kept";
}
