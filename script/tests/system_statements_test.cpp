/*
 * Checks how the operands of sleep, beep and extern are read, without an engine and without
 * pausing or making a sound. The first two become numbers with fallbacks, while extern items also
 * pass through the evaluator of FakeHooks.
 */
#include "script/system_statements.h"

#include <gtest/gtest.h>

#include "script/tests/fake_hooks.h"

namespace quill {
namespace {

// The length of the trimmed operand decides before its value does: "10" has two characters and
// gives no pause, "010" has three, and its value below 100 becomes 50.
TEST(SystemStatements, SleepPausesAtLeast100OrElse50Milliseconds) {
    const struct {
        const char* operand;
        std::optional<unsigned> expect;
    } cases[] = {
        {"10", std::nullopt}, {"010", 50u},          {"500", 500u}, {"099", 50u},
        {"100", 100u},        {" 7 ", std::nullopt}, {"abc", 50u},  {"-500", 50u},
    };
    for (const auto& c : cases) EXPECT_EQ(SleepMilliseconds(c.operand), c.expect) << c.operand;
}

// Each number falls back on its own: " 80" keeps 80 hertz and takes the default duration, while "
// 79 49" loses both.
TEST(SystemStatements, BeepFallsBackTo1000HertzFor100Milliseconds) {
    const struct {
        const char* operand;
        unsigned frequency, duration;
    } cases[] = {
        {"", 1000, 100},
        {" 440 200", 440, 200},
        {" 79 49", 1000, 100},
        {" 32000 20000", 32000, 20000},
        {" 32001 20001", 1000, 100},
        {" 80", 80, 100},
    };
    for (const auto& c : cases) {
        const BeepTone t = BeepArguments(c.operand);
        EXPECT_EQ(t.frequency, c.frequency) << c.operand;
        EXPECT_EQ(t.duration, c.duration) << c.operand;
    }
}

// An empty item between two commas is kept, but a comma at the end adds none: "f=(v)," gives two
// items.
TEST(SystemStatements, ExternItemsCutAtCommasAndEqualsWithEscapes) {
    FakeHooks f;
    f.vars["v"] = "value";
    const struct {
        const char* operand;
        std::vector<std::string> expect;
    } cases[] = {
        {"f,a\\,b,c", {"f", "a,b", "c"}},
        {"f=(v),", {"f", "value"}},
        {"f,,x", {"f", "", "x"}},
        {"f,a\\tb\\n", {"f", "a\tb\n"}},
        {"f", {"f"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CutExternItems(c.operand, f.hooks.evaluate), c.expect);
}

}  // namespace
}  // namespace quill
