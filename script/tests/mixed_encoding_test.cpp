// Scripts saved as UTF-8 with a stray byte from another code page.
#include <gtest/gtest.h>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::Engine;
using quilltest::TempDir;

TEST(MixedEncoding, ALatin1ByteInACommentLeavesTheRegionTagsAndValuesReadable) {
    TempDir dir;
    std::string path =
        dir.Write("s.dat", "<过程>\nsub: a\n/ caf\xE9 au lait\nset x=歌词\nend;\n</过程>\n");
    Engine e;
    ASSERT_GT(e.q().LoadScript(e.get(), path.c_str(), "", ""), 0);
    e.q().LoadProcedures(e.get(), "<过程>", "</过程>");
    e.Call("a");
    EXPECT_EQ(e.Get("x"), "歌词");
}

}  // namespace
