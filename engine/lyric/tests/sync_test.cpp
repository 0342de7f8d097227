/*
 * Checks that the half-second shifts move offsetMs by 500 and clamp at the ends of int instead of
 * overflowing, starting from a parsed offset that was clamped too.
 */
#include "engine/lyric/sync.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

TEST(HalfSecondShifts, MoveTheOffsetByHalfASecondAndStopAtTheIntRange) {
    auto doc = std::make_unique<LrcDocument>();
    std::string text = "[offset:-99999999999999]\n[00:01.00]a";
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(doc->offsetMs, INT_MIN);
    ShiftEarlier(*doc);
    EXPECT_EQ(doc->offsetMs, INT_MIN);
    ShiftLater(*doc);
    EXPECT_EQ(doc->offsetMs, INT_MIN + 500);
    ShiftEarlier(*doc);
    ShiftEarlier(*doc);
    EXPECT_EQ(doc->offsetMs, INT_MIN);
    // Adding 500 here would pass INT_MAX by one, the smallest overflow the clamp must catch.
    doc->offsetMs = INT_MAX - 499;
    ShiftLater(*doc);
    EXPECT_EQ(doc->offsetMs, INT_MAX);
    ShiftLater(*doc);
    EXPECT_EQ(doc->offsetMs, INT_MAX);
    ShiftEarlier(*doc);
    EXPECT_EQ(doc->offsetMs, INT_MAX - 500);
    doc->offsetMs = 0;
    ShiftEarlier(*doc);
    EXPECT_EQ(doc->offsetMs, -500);
}

}  // namespace
