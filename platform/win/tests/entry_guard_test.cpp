// The catch at exported C entries. Most throws it stops can't be caused from outside
// (a factory's constructor running out of memory), so the guard is tested as it is.
#include "platform/win/entry_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(EntryGuard, AnyExceptionBecomesTheFailureValueAndAResultPassesThrough) {
    EXPECT_EQ(win::GuardEntry(-1, [] { return 7; }), 7);
    EXPECT_EQ(win::GuardEntry(-1, []() -> int { throw std::bad_alloc(); }), -1);
    EXPECT_EQ(win::GuardEntry(0, []() -> int { throw std::runtime_error("x"); }), 0);
    EXPECT_STREQ(win::GuardEntry("", []() -> const char* { throw 42; }), "");

    bool ran = false;
    win::GuardEntry([&] {
        ran = true;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(ran);
    static_assert(noexcept(win::GuardEntry(0, [] { return 1; })));
}

}  // namespace
