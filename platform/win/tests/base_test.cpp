// Module loading, file names and code pages of the platform base.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/win.h"
#include "testing/temp_dir.h"

namespace {

// The ending is matched in either case and only at the end of the name. A name that is nothing but
// ".dll" has no stem and stays, as do names with another ending or none.
TEST(Modules, DllNamesMapToSharedObjects) {
    const std::pair<const char*, const char*> cases[] = {
        {"velocore0.dll", "velocore0.so"}, {"X.DLL", "X.so"}, {"libc.so.6", "libc.so.6"},
        {"dir/a.Dll", "dir/a.so"},         {".dll", ".dll"},  {"plain", "plain"}};
    for (auto [in, out] : cases) EXPECT_EQ(win::NativeLibraryName(in), out) << in;
}

// The library must come from the current folder, so the test moves there first. The file on disk
// is velowin.so, which differs from the name asked for in case as well as in ending.
TEST(Modules, BareNameIsFoundInTheCurrentFolderWithoutRegardToCase) {
    ASSERT_TRUE(win::SetCurrentDirectory(VELO_BIN_DIR));
    HMODULE m = win::LoadLibrary("VeloWin.dll");
    ASSERT_NE(m, nullptr);
    // The mangled name of win::LoadLibrary(const char*). Changing that function's namespace or
    // parameters changes this string too.
    EXPECT_NE(win::GetProcAddress(m, "_ZN3win11LoadLibraryEPKc"), nullptr);
    EXPECT_EQ(win::GetProcAddress(m, "no_such_symbol"), nullptr);
    EXPECT_TRUE(win::FreeLibrary(m));
    EXPECT_EQ(win::LoadLibrary("no_such_library.dll"), nullptr);
    EXPECT_NE(win::LoadLibrary("libc.so.6"), nullptr);  // the usual library path
}

// Any address inside the library will do, here that of one of its functions. Null belongs to no
// module and gives an empty name.
TEST(Modules, ModuleFileNameOfAnAddressInsideASharedObject) {
    std::string path = win::ModuleFileNameOf(reinterpret_cast<const void*>(&win::CurrentDirectory));
    EXPECT_EQ(path, std::string(VELO_BIN_DIR) + "/velowin.so");
    EXPECT_EQ(win::ModuleFileNameOf(nullptr), "");
}

// A name that matches nothing comes back as it was given, even when its folder is missing, so a
// caller can still create the file or report the name the user typed.
TEST(Files, ResolvesNamesWithoutRegardToCase) {
    velotest::TempDir dir;
    std::string real = dir.Write("Song.LRC", "x");
    EXPECT_EQ(win::ResolveCaseInsensitive(real), real);
    EXPECT_EQ(win::ResolveCaseInsensitive(dir.File("song.lrc")), real);
    EXPECT_EQ(win::ResolveCaseInsensitive(dir.File("other.lrc")), dir.File("other.lrc"));
    EXPECT_EQ(win::ResolveCaseInsensitive(dir.File("nodir/a.lrc")), dir.File("nodir/a.lrc"));
}

TEST(Files, DiagnosticLineCarriesPathAndSystemText) {
    ::testing::internal::CaptureStderr();
    win::ReportFileError("/x/y.lrc", ENOENT);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              " /x/y.lrc Error,No such file or directory\n");
}

// The four bytes are two GBK characters of two bytes each. ToUtf8 converts them but leaves text
// that is valid UTF-8 alone, while LegacyToUtf8 decodes without that check.
TEST(CodePages, LegacyBytesRoundTripThroughUtf8) {
    const std::string gbk = "\xB8\xE8\xB4\xCA";
    EXPECT_FALSE(win::IsValidUtf8(gbk));
    EXPECT_TRUE(win::IsValidUtf8("歌词 abc"));
    EXPECT_EQ(win::LegacyToUtf8(gbk), "歌词");
    EXPECT_EQ(win::ToUtf8(gbk), "歌词");
    EXPECT_EQ(win::ToUtf8("歌词"), "歌词");
    EXPECT_EQ(win::Utf8ToLegacy("歌词"), gbk);
    EXPECT_EQ(win::Utf8ToLegacy("😀"), std::nullopt);  // GBK has no emoji
    // FF starts no GBK character and becomes a question mark. The literal is split because "b"
    // would otherwise be read as a third hex digit of the escape.
    EXPECT_EQ(win::LegacyToUtf8("a\xFF"
                                "b"),
              "a?b");
}

// E9 could start a GBK pair, but the space after it can't finish one. Only E9 turns into a
// question mark and the space survives.
TEST(CodePages, EachLineThatIsNotUtf8IsDecodedOnItsOwn) {
    // A Latin-1 "é" spoils only its own line; line ends stay as they were.
    EXPECT_EQ(win::ToUtf8("清晨\r\ncaf\xE9 au lait\n\xB8\xE8\xB4\xCA\n\n词\n"),
              "清晨\r\ncaf? au lait\n歌词\n\n词\n");
    // Each half is a whole GBK character, so splitting the text at the line end loses nothing.
    EXPECT_EQ(win::ToUtf8("\xB8\xE8\n\xB4\xCA"), "歌\n词");
}

TEST(CodePages, Utf8IsCheckedWhereverASequenceFallsAmongAsciiBytes) {
    const std::pair<std::string, bool> cases[] = {
        {"\xC2\x80", true},
        {"\xC1\xBF", false},  // overlong
        {"\xE0\xA0\x80", true},
        {"\xE0\x9F\xBF", false},
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},  // a surrogate
        {"\xF0\x90\x80\x80", true},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"\x80", false},  // a continuation alone
        {"\xE6\xAD", false},
        {"\xFF", false},
    };
    // After 0 to 16 ASCII bytes, so at every offset of an 8-byte word; last or not.
    for (const auto& [sequence, valid] : cases) {
        for (size_t before = 0; before < 17; ++before) {
            // With 0 the sequence ends the text, so a cut one such as E6 AD meets the end; with
            // the others it meets an ASCII byte. 7, 8 and 9 put the end of the text around a word
            // boundary.
            for (size_t after : {0, 1, 7, 8, 9}) {
                std::string text = std::string(before, 'a') + sequence + std::string(after, 'b');
                EXPECT_EQ(win::IsValidUtf8(text), valid) << before << " " << after;
            }
        }
    }
}

// The characters start at bytes 2 and 5. A limit of 4 falls inside the first and gives 2, 7 falls
// inside the second and gives 5, and 99 is held to the text's 8 bytes.
TEST(CodePages, PrefixNeverEndsInsideACharacter) {
    const std::string s = "ab歌词";  // 2 + 3 + 3 bytes
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {2, 2}, {4, 2}, {5, 5},
                                               {7, 5}, {8, 8}, {99, 8}};
    for (auto [max, len] : cases) EXPECT_EQ(win::Utf8PrefixLength(s, max), len) << max;
    EXPECT_EQ(win::Utf8PrefixLength("a\xFF"
                                    "b",
                                    2),
              2u);  // a stray byte counts alone
}

}  // namespace
