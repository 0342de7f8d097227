// The archive calls over real RAR files written by the fixture writer.
#include "platform/unrar/unrar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/unrar/rar_headers.h"
#include "platform/win/codepage.h"
#include "testing/temp_dir.h"
#include "testing/time_limit.h"
#include "tools/rar_writer.h"

namespace {

using rarwrite::Entry;
using velotest::TempDir;

// What the callback saw, and how it answers.
struct Events {
    std::string data;
    size_t limit = SIZE_MAX;  // process data past this answers -1
    // Counts requests for a missing volume; notices of opened ones go to volumesOpened.
    int volumeAsks = 0;
    std::vector<std::string> volumesOpened;
    std::string renameTo;    // the answer to a volume request, when set
    bool readStdin = false;  // answer a volume request from standard input, as a prompt does
    int passwordAsks = 0;
    std::string password;
};

// The Events object travels through the user value as a pointer, so it has to outlive the archive
// handle's last call. A return of -1 refuses or stops, 0 goes on.
int WINAPI Collect(UINT msg, LPARAM user, LPARAM p1, LPARAM p2) {
    auto* e = reinterpret_cast<Events*>(user);
    switch (msg) {
        case UCM_PROCESSDATA:
            e->data.append(reinterpret_cast<const char*>(p1), static_cast<size_t>(p2));
            // Appends before it checks, so data also holds the block that crossed the limit.
            return e->data.size() > e->limit ? -1 : 0;
        case UCM_CHANGEVOLUME:
            // The same message serves two purposes: p2 tells a notice that a volume was opened
            // from a request for one that wasn't found.
            if (p2 == RAR_VOL_NOTIFY) {
                e->volumesOpened.push_back(reinterpret_cast<const char*>(p1));
                return 0;
            }
            ++e->volumeAsks;
            // Any byte read means "try the same name again", since p1 is left as it was; end of
            // input gives up.
            if (e->readStdin) return getchar() == EOF ? -1 : 0;
            if (e->renameTo.empty()) return -1;
            // The answer is written over the name in the library's buffer, which holds
            // RAR_VOLUME_NAME_SIZE bytes.
            snprintf(reinterpret_cast<char*>(p1), RAR_VOLUME_NAME_SIZE, "%s", e->renameTo.c_str());
            return 0;
        case UCM_NEEDPASSWORD:
            ++e->passwordAsks;
            snprintf(reinterpret_cast<char*>(p1), static_cast<size_t>(p2), "%s",
                     e->password.c_str());
            return 0;
    }
    return 0;
}

// The defaulted comparison lets a whole listing be checked with one EXPECT_EQ, order included.
struct Listed {
    std::string name;
    UINT attributes;
    bool operator==(const Listed&) const = default;
};

// Returns the path of the first volume; tests that need the whole set call rarwrite::Write
// themselves.
std::string Write(const TempDir& dir, const std::string& name, const std::vector<Entry>& entries,
                  const rarwrite::Options& options = {}) {
    return rarwrite::Write(dir.File(name), entries, options).at(0);
}

// The zeroed struct asks for no comment. OpenResult is passed on even when the handle is null,
// because that is where the reason for a failed open is found.
RARHANDLE Open(const std::string& path, UINT mode, UINT* openResult = nullptr) {
    RAROpenArchiveDataEx d{};
    d.ArcName = path.c_str();
    d.OpenMode = mode;
    RARHANDLE h = RAROpenArchiveEx(&d);
    if (openResult) *openResult = d.OpenResult;
    return h;
}

// Lists as the pack reader does; *end gets the result that ended the walk.
std::vector<Listed> List(const std::string& path, int* end = nullptr, Events* events = nullptr) {
    std::vector<Listed> out;
    RARHANDLE h = Open(path, RAR_OM_LIST);
    // *end stays untouched when the archive can't be opened, so callers set it beforehand.
    if (!h) return out;
    if (events) RARSetCallback(h, Collect, reinterpret_cast<LPARAM>(events));
    RARHeaderDataEx header{};
    int rc;
    while ((rc = RARReadHeaderEx(h, &header)) == ERAR_SUCCESS) {
        out.push_back({header.FileName, header.FileAttr});
        // Each header must be followed by a process call, here a skip, to move to the next entry.
        // A failing skip ends the walk, and its code is what *end receives.
        if ((rc = RARProcessFile(h, RAR_SKIP, nullptr, nullptr)) != ERAR_SUCCESS) break;
    }
    if (end) *end = rc;
    RARCloseArchive(h);
    return out;
}

// Tests the entry named name in extract mode; the process result, or the result that
// ended the header walk when the entry was not reached.
int TestEntry(const std::string& path, const std::string& name, Events& events) {
    RARHANDLE h = Open(path, RAR_OM_EXTRACT);
    if (!h) return -1;
    RARSetCallback(h, Collect, reinterpret_cast<LPARAM>(&events));
    RARHeaderData header{};
    int rc;
    while ((rc = RARReadHeader(h, &header)) == ERAR_SUCCESS) {
        // Entries before the wanted one are skipped without reaching the callback, so events.data
        // holds just this entry's bytes.
        if (name == header.FileName) {
            rc = RARProcessFile(h, RAR_TEST, nullptr, nullptr);
            break;
        }
        if ((rc = RARProcessFile(h, RAR_SKIP, nullptr, nullptr)) != ERAR_SUCCESS) break;
    }
    RARCloseArchive(h);
    return rc;
}

// The same seed gives the same bytes on each run, with unsigned overflow wrapping as intended.
// Bits 16 to 23 are taken because the lowest bits of such a generator repeat after a few steps.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// Runs each TEST_P once per format version, with a directory of its own, so that both header walks
// have to meet the same expectations.
class BothVersions : public testing::TestWithParam<int> {
  protected:
    rarwrite::Options Options() const {
        rarwrite::Options o;
        o.version = GetParam();
        return o;
    }
    TempDir dir_;
};

// Names the runs Rar4 and Rar5 instead of 0 and 1, so a failure shows its format.
INSTANTIATE_TEST_SUITE_P(Rar, BothVersions, testing::Values(4, 5),
                         [](const auto& info) { return "Rar" + std::to_string(info.param); });

TEST_P(BothVersions, ListsEntriesInArchiveOrderWithTheStoredAttributeWords) {
    std::string path = Write(dir_, "pack.rar",
                             {{"lyrics", "", true},
                              {"lyrics/a.lrc", "[00:01.00]a\n"},
                              {"B.LRC", "[00:01.00]b\n"},
                              {"readonly.lrc", "x", false, 0x01},
                              {"c.txt", "c"}},
                             Options());
    int end = 0;
    // Entries written without an attribute word are expected with the directory or archive
    // attribute; an explicit 0x01 has to come through unchanged. Upper case and archive order are
    // kept, not sorted.
    std::vector<Listed> expect = {{"lyrics", RAR_ATTR_DIRECTORY},
                                  {"lyrics/a.lrc", RAR_ATTR_ARCHIVE},
                                  {"B.LRC", RAR_ATTR_ARCHIVE},
                                  {"readonly.lrc", 0x01},
                                  {"c.txt", RAR_ATTR_ARCHIVE}};
    EXPECT_EQ(List(path, &end), expect);
    EXPECT_EQ(end, ERAR_END_ARCHIVE);
}

TEST_P(BothVersions, TestModeHandsEveryByteToTheCallbackAndWritesNothing) {
    std::string big = Bytes(300 * 1024, 7);
    std::string path = Write(dir_, "pack.rar",
                             {{"dir", "", true}, {"a.lrc", "small"}, {"big.lrc", big}}, Options());
    Events events;
    EXPECT_EQ(TestEntry(path, "big.lrc", events), ERAR_SUCCESS);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 300 KiB of raw bytes.
    EXPECT_TRUE(events.data == big);
    Events folder;
    EXPECT_EQ(TestEntry(path, "dir", folder), ERAR_SUCCESS);
    EXPECT_EQ(folder.data, "");
    // The directory holds the archive and nothing else; an unpacked file or folder would raise the
    // count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_P(BothVersions, AnEntryPastTheCallersLimitStopsWithoutUnpackingTheRest) {
    std::string path =
        Write(dir_, "bomb.rar", {{"bomb.lrc", Bytes(4 * 1024 * 1024, 3)}, {"after.lrc", "ok"}},
              Options());
    RARHANDLE h = Open(path, RAR_OM_EXTRACT);
    ASSERT_TRUE(h);
    Events events;
    // The limit is 102,400 bytes of a 4 MiB entry, so with one block of 65,536 on top at most
    // 167,936 may arrive.
    events.limit = 100 * 1024;
    RARSetCallback(h, Collect, reinterpret_cast<LPARAM>(&events));
    RARHeaderData header{};
    ASSERT_EQ(RARReadHeader(h, &header), ERAR_SUCCESS);
    // The callback's -1 comes back as ERAR_UNKNOWN, distinct from the codes for damaged data.
    EXPECT_EQ(RARProcessFile(h, RAR_TEST, nullptr, nullptr), ERAR_UNKNOWN);
    // One block at most past the limit.
    EXPECT_LE(events.data.size(), events.limit + 64 * 1024);
    // The walk goes on past the stopped entry.
    ASSERT_EQ(RARReadHeader(h, &header), ERAR_SUCCESS);
    // Proves that the unread rest of the stopped entry was passed over and the handle is still
    // usable.
    EXPECT_STREQ(header.FileName, "after.lrc");
    RARCloseArchive(h);
}

TEST_P(BothVersions, ReadsAcrossVolumesAndNotifiesEachOne) {
    std::string big = Bytes(5000, 11);
    rarwrite::Options o = Options();
    // The 5000 bytes split into 2000, 2000 and 1000, and the small second entry fits into the
    // third volume, hence three files.
    o.volumeData = 2000;
    std::vector<std::string> volumes =
        rarwrite::Write(dir_.File("set.rar"), {{"big.lrc", big}, {"tail.lrc", "tail"}}, o);
    ASSERT_EQ(volumes.size(), 3u);
    Events events;
    EXPECT_EQ(TestEntry(volumes[0], "big.lrc", events), ERAR_SUCCESS);
    EXPECT_TRUE(events.data == big);
    // The first volume is opened by the caller, so notices come for the second and third, in
    // order.
    EXPECT_EQ(events.volumesOpened, (std::vector<std::string>{volumes[1], volumes[2]}));
    int end = 0;
    // A file spread over three volumes must be listed once, not once per part.
    EXPECT_EQ(List(volumes[0], &end),
              (std::vector<Listed>{{"big.lrc", RAR_ATTR_ARCHIVE}, {"tail.lrc", RAR_ATTR_ARCHIVE}}));
    EXPECT_EQ(end, ERAR_END_ARCHIVE);
}

TEST_P(BothVersions, AMissingVolumeIsGivenUpAtOnceWhenStandardInputIsClosed) {
    rarwrite::Options o = Options();
    o.volumeData = 2000;
    std::vector<std::string> volumes =
        rarwrite::Write(dir_.File("set.rar"), {{"big.lrc", Bytes(5000, 1)}}, o);
    std::filesystem::remove(volumes[1]);
    // The time limit turns a callback that waits for input, or a request repeated without end,
    // into a failure instead of a hung run.
    int rc = velotest::RunWithin(10, [&] {
        // With the descriptor closed getchar returns EOF at once, and Collect then answers -1.
        close(STDIN_FILENO);
        Events events;
        events.readStdin = true;
        int result = TestEntry(volumes[0], "big.lrc", events);
        // Packs two checks into one number: after a single request the real result is returned,
        // while two requests would give 102 and fail the comparison.
        return events.volumeAsks == 1 ? result : 100 + events.volumeAsks;
    });
    EXPECT_EQ(rc, ERAR_EOPEN);
}

TEST_P(BothVersions, AVolumeRequestIsAnsweredWithANewName) {
    std::string big = Bytes(5000, 2);
    rarwrite::Options o = Options();
    o.volumeData = 2000;
    std::vector<std::string> volumes = rarwrite::Write(dir_.File("set.rar"), {{"big.lrc", big}}, o);
    // The rest of the set was moved to another folder.
    std::filesystem::create_directory(dir_.File("moved"));
    // Only the second volume's new place is given in the answer; the third has to be found by
    // counting up from that name, in the same folder.
    std::string moved = dir_.File("moved/set.part2.rar");
    std::filesystem::rename(volumes[1], moved);
    std::filesystem::rename(volumes[2], dir_.File("moved/set.part3.rar"));
    Events events;
    events.renameTo = moved;
    EXPECT_EQ(TestEntry(volumes[0], "big.lrc", events), ERAR_SUCCESS);
    // A second request would mean that the search for the third volume had gone back to the old
    // folder.
    EXPECT_EQ(events.volumeAsks, 1);
    EXPECT_TRUE(events.data == big);
}

TEST_P(BothVersions, ACallerThatAlwaysRetriesAMissingVolumeIsEventuallyRefused) {
    rarwrite::Options o = Options();
    // Twenty bytes at ten per volume make two volumes, and the second is then removed.
    o.volumeData = 10;
    std::vector<std::string> volumes =
        rarwrite::Write(dir_.File("set.rar"), {{"a.lrc", Bytes(20, 1)}}, o);
    std::filesystem::remove(volumes[1]);
    Events events;
    events.renameTo = volumes[1];  // the same missing name, again and again
    EXPECT_EQ(TestEntry(volumes[0], "a.lrc", events), ERAR_EOPEN);
    // The repeated answer has to be tried again at least once before the refusal; how many tries
    // are allowed is left open.
    EXPECT_GT(events.volumeAsks, 1);
}

TEST_P(BothVersions, EncryptedEntriesAreListedButNeverHandOutTheirBytes) {
    std::string path = Write(dir_, "locked.rar",
                             {{"a.lrc", "secret", false, 0, true}, {"b.lrc", "open"}}, Options());
    // Names and attributes stay readable without a password, as only the entry's data is encrypted
    // here, not the headers.
    EXPECT_EQ(List(path),
              (std::vector<Listed>{{"a.lrc", RAR_ATTR_ARCHIVE}, {"b.lrc", RAR_ATTR_ARCHIVE}}));
    Events none;
    EXPECT_EQ(TestEntry(path, "a.lrc", none), ERAR_MISSING_PASSWORD);
    // One request per attempt: a missing answer isn't asked for again.
    EXPECT_EQ(none.passwordAsks, 1);
    Events given;
    given.password = "pw";
    // Giving a password changes the error, not the outcome: the entry is reported as unsupported
    // and no bytes reach the callback.
    EXPECT_EQ(TestEntry(path, "a.lrc", given), ERAR_UNKNOWN_FORMAT);
    EXPECT_EQ(given.data, "");
    Events plain;
    EXPECT_EQ(TestEntry(path, "b.lrc", plain), ERAR_SUCCESS);
    EXPECT_EQ(plain.data, "open");
    // An open entry behind an encrypted one must be reachable without a password request.
    EXPECT_EQ(plain.passwordAsks, 0);
}

TEST_P(BothVersions, TheCommentAndFlagsOfTheArchiveAreReported) {
    rarwrite::Options o = Options();
    o.comment = "Pack of lyrics";
    // Four bytes per volume split the eight-byte entry, so that the volume flags are set as well.
    o.volumeData = 4;
    std::vector<std::string> volumes =
        rarwrite::Write(dir_.File("set.rar"), {{"a.lrc", "12345678"}}, o);
    char comment[0x4000];
    RAROpenArchiveDataEx d{};
    d.ArcName = volumes[0].c_str();
    d.CmtBuf = comment;
    d.CmtBufSize = sizeof comment;
    RARHANDLE h = RAROpenArchiveEx(&d);
    ASSERT_TRUE(h);
    EXPECT_EQ(d.CmtState, 1u);
    EXPECT_STREQ(comment, "Pack of lyrics");
    // Fourteen characters and the closing zero.
    EXPECT_EQ(d.CmtSize, 15u);
    // An exact comparison, so a stray extra flag fails too. RAR 4 takes these bits from its
    // header, RAR 5 has them mapped.
    EXPECT_EQ(d.Flags, UINT{ROADF_VOLUME | ROADF_COMMENT | ROADF_NEWNUMBERING | ROADF_FIRSTVOLUME});
    RARCloseArchive(h);
    // Room for four characters and a zero: the comment is cut to "Pack" and the state says so, but
    // the archive still opens.
    char small[5];
    d.CmtBuf = small;
    d.CmtBufSize = sizeof small;
    h = RAROpenArchiveEx(&d);
    ASSERT_TRUE(h);
    EXPECT_EQ(d.CmtState, UINT{ERAR_SMALL_BUF});
    EXPECT_STREQ(small, "Pack");
    RARCloseArchive(h);
}

TEST_P(BothVersions, ASelfExtractingArchiveIsReadPastItsProgram) {
    std::vector<std::string> volumes =
        rarwrite::Write(dir_.File("pack.rar"), {{"a.lrc", "text"}}, Options());
    // The marker lies 30,002 bytes in, well inside the first 1 MiB that is searched. Offsets in
    // the scan have to count from the start of the file, not from the marker.
    std::string sfx =
        dir_.Write("pack.exe", "MZ" + Bytes(30000, 5) + velotest::ReadFile(volumes[0]));
    Events events;
    EXPECT_EQ(TestEntry(sfx, "a.lrc", events), ERAR_SUCCESS);
    EXPECT_EQ(events.data, "text");
}

TEST(Rar4, LegacyNamesAreDecodedFromTheLegacyCodePageAndLocaleStaysThreadLocal) {
    TempDir dir;
    // The second byte of 淺 in GBK is 0x5C, the backslash.
    std::string lyric = *win::Utf8ToLegacy("歌词/淺.lrc");
    // The names go in as legacy code page bytes, the form a RAR 4 archive without Unicode names
    // holds.
    std::string path =
        Write(dir, "gbk.rar", {{*win::Utf8ToLegacy("歌词"), "", true}, {lyric, "x"}});
    // If the backslash byte were turned into a slash before decoding, the character would be torn
    // apart and the path would gain a level.
    EXPECT_EQ(List(path), (std::vector<Listed>{{"歌词", RAR_ATTR_DIRECTORY},
                                               {"歌词/淺.lrc", RAR_ATTR_ARCHIVE}}));
    Events events;
    // The decoded name must also be the one an entry is found by, not just the one listed.
    EXPECT_EQ(TestEntry(path, "歌词/淺.lrc", events), ERAR_SUCCESS);
    EXPECT_EQ(events.data, "x");
    // A Unicode name is decoded by libarchive, which needs a UTF-8 LC_CTYPE for it.
    Entry unicode{"歌词/淺.lrc", "x"};
    unicode.unicodeName = true;
    EXPECT_EQ(List(Write(dir, "unicode.rar", {unicode})),
              (std::vector<Listed>{{"歌词/淺.lrc", RAR_ATTR_ARCHIVE}}));
    // The process's own locale was never changed.
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
    // setlocale reports the process-wide locale, while MB_CUR_MAX follows the calling thread's, so
    // this catches a UTF-8 locale left switched on in the thread.
    EXPECT_EQ(MB_CUR_MAX, 1u);
}

TEST(Rar4, AStoredEntryWithABadCrcFailsTheTest) {
    TempDir dir;
    std::string path = Write(dir, "pack.rar", {{"a.lrc", "abcdef"}});
    std::string bytes = velotest::ReadFile(path);
    // The entry is stored unpacked, so its content can be found in the archive as plain bytes.
    size_t at = bytes.find("abcdef");
    // The length and the headers stay as they were; only the checksum of the data no longer fits.
    bytes[at] = 'X';
    dir.Write("pack.rar", bytes);
    Events events;
    EXPECT_EQ(TestEntry(path, "a.lrc", events), ERAR_BAD_DATA);
}

TEST(Rar4, EncryptedHeadersAskForAPasswordAndListNothing) {
    TempDir dir;
    rarwrite::Options o;
    o.encryptedHeaders = true;
    std::string path = Write(dir, "locked.rar", {{"a.lrc", "x"}}, o);
    RAROpenArchiveDataEx d{};
    d.ArcName = path.c_str();
    RARHANDLE h = RAROpenArchiveEx(&d);
    ASSERT_TRUE(h);
    // Opening succeeds in spite of the encryption, so a caller learns of it from the flag.
    EXPECT_TRUE(d.Flags & ROADF_ENCHEADERS);
    Events events;
    RARSetCallback(h, Collect, reinterpret_cast<LPARAM>(&events));
    RARHeaderDataEx header{};
    EXPECT_EQ(RARReadHeaderEx(h, &header), ERAR_MISSING_PASSWORD);
    // The refusal is remembered: a second read gives the same code without another request, as the
    // count below confirms.
    EXPECT_EQ(RARReadHeaderEx(h, &header), ERAR_MISSING_PASSWORD);
    EXPECT_EQ(events.passwordAsks, 1);
    RARCloseArchive(h);
}

// A broken archive opens with the expected result, or lists what comes before the
// break and then ends with the expected result; it never crashes.
struct Broken {
    const char* what;
    int version;
    // Turns a good archive's bytes into the broken file's bytes.
    std::string (*mangle)(std::string);
    // What opening has to report; with anything but ERAR_SUCCESS no listing follows, and the two
    // fields below go unused.
    UINT openResult;
    size_t listed;  // entries listed before the break
    int end;
};

// XOR with a nonzero value changes the byte whatever it was. at() throws when a search in the
// table found nothing, so a case can't pass on an undamaged archive.
std::string FlipByteAt(std::string s, size_t at) {
    s.at(at) ^= 0x55;
    return s;
}

// The flips hit bytes that a header's checksum covers: 7 + 3 is the RAR 4 marker, then the CRC and
// type. A cut at name + 20 is ten bytes past the ten-character name, inside the data, so the
// second entry still counts; one at name - 3 leaves its header incomplete, so it doesn't.
const Broken kBroken[] = {
    {"not an archive", 4, [](std::string) { return std::string("just some text\n"); },
     ERAR_BAD_ARCHIVE, 0, 0},
    {"empty file", 4, [](std::string) { return std::string(); }, ERAR_BAD_ARCHIVE, 0, 0},
    {"rar4 main header", 4, [](std::string s) { return FlipByteAt(s, 7 + 3); }, ERAR_BAD_DATA, 0,
     0},
    {"rar5 main header", 5, [](std::string s) { return FlipByteAt(s, 8 + 6); }, ERAR_BAD_DATA, 0,
     0},
    {"rar4 cut after the marker", 4, [](std::string s) { return s.substr(0, 9); }, ERAR_BAD_DATA, 0,
     0},
    // The second file header's name.
    {"rar4 second header", 4, [](std::string s) { return FlipByteAt(s, s.find("second.lrc")); },
     ERAR_SUCCESS, 1, ERAR_BAD_DATA},
    {"rar5 second header", 5, [](std::string s) { return FlipByteAt(s, s.find("second.lrc")); },
     ERAR_SUCCESS, 1, ERAR_BAD_DATA},
    {"rar4 cut in the second entry's data", 4,
     [](std::string s) { return s.substr(0, s.find("second.lrc") + 20); }, ERAR_SUCCESS, 2,
     ERAR_BAD_DATA},
    {"rar5 cut in the second entry's data", 5,
     [](std::string s) { return s.substr(0, s.find("second.lrc") + 20); }, ERAR_SUCCESS, 2,
     ERAR_BAD_DATA},
    {"rar4 cut in the second header", 4,
     [](std::string s) { return s.substr(0, s.find("second.lrc") - 3); }, ERAR_SUCCESS, 1,
     ERAR_BAD_DATA},
};

TEST(BrokenArchives, OpenOrEndWithTheirErrorCodes) {
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.what);
        TempDir dir;
        rarwrite::Options o;
        o.version = b.version;
        std::string good = rarwrite::Build(
            {{"first.lrc", "one"}, {"second.lrc", Bytes(500, 9)}, {"third.lrc", "3"}}, o)[0];
        std::string path = dir.Write("broken.rar", b.mangle(good));
        // A value no case expects, so an open that leaves the result unset is noticed.
        UINT openResult = 99;
        RARHANDLE h = Open(path, RAR_OM_LIST, &openResult);
        EXPECT_EQ(openResult, b.openResult);
        // A failed open is complete as a case here: its code has been compared above.
        if (!h) continue;
        RARCloseArchive(h);
        int end = 0;
        // List opens the file afresh, so the walk starts at the first entry.
        EXPECT_EQ(List(path, &end).size(), b.listed);
        EXPECT_EQ(end, b.end);
    }
}

TEST(BrokenArchives, TestingTheEntryOfATruncatedArchiveFails) {
    for (int version : {4, 5}) {
        TempDir dir;
        rarwrite::Options o;
        o.version = version;
        std::string good = rarwrite::Build({{"a.lrc", Bytes(1000, 4)}}, o)[0];
        // Drops the last 600 bytes, which takes the end of the 1000-byte data along and leaves the
        // entry's header whole.
        std::string path = dir.Write("cut.rar", good.substr(0, good.size() - 600));
        Events events;
        EXPECT_EQ(TestEntry(path, "a.lrc", events), ERAR_BAD_DATA) << version;
        // Some bytes may reach the callback before the break is noticed, but not more than the
        // entry has.
        EXPECT_LE(events.data.size(), 1000u);
    }
}

TEST(BrokenArchives, WhatIsNotARegularFileCantBeOpenedAndNeverBlocks) {
    TempDir dir;
    std::string fifo = dir.File("pack.rar");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A pipe nobody writes to would block a plain open for reading, hence the time limit; a folder
    // and a missing file must give the same code.
    for (const std::string& path : {fifo, dir.path().string(), dir.File("missing.rar")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(velotest::RunWithin(10,
                                      [&] {
                                          UINT result = 0;
                                          RARHANDLE h = Open(path, RAR_OM_LIST, &result);
                                          if (h) RARCloseArchive(h);
                                          return static_cast<int>(result);
                                      }),
                  ERAR_EOPEN);
    }
}

TEST(NextVolumeName, CountsUpInEitherNamingScheme) {
    struct Case {
        const char* path;
        bool newNaming;
        const char* next;
    } cases[] = {
        {"/p/a.part1.rar", true, "/p/a.part2.rar"},
        {"/p/a.part09.rar", true, "/p/a.part10.rar"},
        {"/p/a.part9.rar", true, "/p/a.part10.rar"},
        {"/p.1/a.rar", true, "/p.1/a1.rar"},
        {"/p/a.rar", false, "/p/a.r00"},
        {"/p/A.RAR", false, "/p/A.R00"},
        {"/p/a.r00", false, "/p/a.r01"},
        {"/p/a.r99", false, "/p/a.s00"},
    };
    // The table covers the carry into the next digit, a number that grows by a digit, a digit in
    // the folder name that must stay, the case of the extension, and the step from r99 to s00.
    for (const Case& c : cases) {
        EXPECT_EQ(unrar::NextVolumeName(c.path, c.newNaming), c.next) << c.path;
    }
}

}  // namespace
