/*
 * Checks that the font listing reports scalable families together with the scripts they cover,
 * first for some Latin-only face and then for a named Chinese one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/qt/gdi.h"

namespace {

TEST(FontFamilies, ListsInstalledFamiliesWithTheirWritingSystems) {
    // Set before the listing, which may be the first call in the process that needs Qt's platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::vector<win::FontFamily> families = win::EnumFontFamilies();
    auto find = [&](const std::string& face) {
        return std::find_if(families.begin(), families.end(),
                            [&](const win::FontFamily& f) { return f.face == face; });
    };
    // Fontconfig always brings a Latin face; the Chinese one is among our dependencies.
    EXPECT_TRUE(std::any_of(families.begin(), families.end(), [](const win::FontFamily& f) {
        return f.scalable && f.latin && !f.chinese;
    }));
    auto chinese = find("WenQuanYi Zen Hei");
    // Asserted, because the iterator is dereferenced below.
    ASSERT_NE(chinese, families.end());
    EXPECT_TRUE(chinese->scalable);
    EXPECT_TRUE(chinese->latin);
    EXPECT_TRUE(chinese->chinese);
}

}  // namespace
