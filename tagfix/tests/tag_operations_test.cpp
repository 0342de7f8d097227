// The text rules of tagmend's operations: link columns, info lines and rename patterns.
#include "tagfix/tag_operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tagfix {
namespace {

// Checks three text functions on fixed input, with no dialog and no file involved. Links are tried
// from a table that pairs each column with the name expected or with nothing; info lines and
// rename patterns are compared with whole results, so a change to trimming, cutting or replacing
// shows at once.
TEST(ReduceLinkToFileName, KeepsTheFileNameALinkEndsIn) {
    const struct {
        const char* column;
        std::optional<std::string> expect;
    } cases[] = {
        {"<a href=\"http://example.com/dir/x.mp3\">", "x.mp3"},
        {"http://example.com/y.mp3", "y.mp3"},
        {"FTP://host/a b.mp3 ", "a b.mp3"},
        {"HREF=\"z.mp3\"", "z.mp3"},  // no slash: what follows the last quote
        {"  plain name.mp3 ", "plain name.mp3"},
        {"href=nothing", std::nullopt},
        {"http://example.com/dir/", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReduceLinkToFileName(c.column), c.expect) << c.column;
}

TEST(SplitInfoLine, CutsAtEveryCommaIntoAtMostFiveTrimmedColumns) {
    using Columns = std::vector<std::string>;
    // The empty column between two commas is kept, so the ones after it don't shift.
    EXPECT_EQ(SplitInfoLine(" a.mp3 ,  B,,c\r\n"), (Columns{"a.mp3", "B", "", "c"}));
    // Columns six and seven are dropped, not joined to the fifth.
    EXPECT_EQ(SplitInfoLine("1,2,3,4,5,6,7"), (Columns{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(SplitInfoLine(std::string(120, 'x'))[0].size(), 99u);
}

TEST(NameFromPattern, PutsTheFieldsInAndKeepsTheNameOneName) {
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, "../up");
    SetTagFieldNulPadded(record, kTagArtist, "A\\B");
    SetTagFieldNulPadded(record, kTagAlbum, "L");
    // Only the separators change: "../up" becomes ".._up" with its dots kept.
    EXPECT_EQ(NameFromPattern("%歌手%_%歌名%_%专集%", record), "A_B_.._up_L.mp3");
    // A slash in the pattern itself is replaced too, so a pattern can't name a subfolder.
    EXPECT_EQ(NameFromPattern("sub/%歌名%", record), "sub_.._up.mp3");
}

}  // namespace
}  // namespace tagfix
