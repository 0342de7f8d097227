#include "platform/win/string_resource.h"

#include <gtest/gtest.h>

namespace {

TEST(StringReference, ReadsOnlyTheStringForm) {
    struct Case {
        const char* text;
        bool parsed;
        const char* library;
        UINT id;
    };
    // The id must be digits to the end and fit a UINT: 99999999999 is above 4294967295, so it is
    // refused.
    const Case cases[] = {
        {"res://wmp_velo.dll/RT_STRING/#102", true, "wmp_velo.dll", 102},
        {"res://veloVis0.dll/RT_STRING/#7", true, "veloVis0.dll", 7},
        {"Velo", false, "", 0},
        {"res:///RT_STRING/#1", false, "", 0},
        {"res://a.dll/RT_STRING/#", false, "", 0},
        {"res://a.dll/RT_STRING/#12x", false, "", 0},
        {"res://a.dll/RT_STRING/#99999999999", false, "", 0},
        {"res://a.dll/RT_ICON/#1", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ref = win::ParseStringReference(c.text);
        ASSERT_EQ(ref.has_value(), c.parsed);
        // A refused text leaves the optional empty, so there is nothing to compare.
        if (!ref) continue;
        EXPECT_EQ(ref->library, c.library);
        EXPECT_EQ(ref->id, c.id);
    }
}

TEST(StringReference, TextThatCannotBeReadStaysAsItIs) {
    EXPECT_EQ(win::ResolveStringReference("Velo"), "Velo");
    EXPECT_EQ(win::ResolveStringReference("res://no_such_library.dll/RT_STRING/#1"),
              "res://no_such_library.dll/RT_STRING/#1");
    EXPECT_EQ(win::ResolveStringReference("res://../x.dll/RT_STRING/#1"),
              "res://../x.dll/RT_STRING/#1");
}

}  // namespace
