/*
 * Loads lyrics from files, packs and downloads into the one current lyric behind lyric::State(),
 * then checks both that state and the bytes on disk. The fixture resets the state before each test
 * and gives it a temporary folder for its input. WriteOffsetBack takes no arguments: it works on
 * what an earlier LoadCandidate left in the state, so the tests that use it load first and then
 * change offsetMs.
 */
#include "engine/lyric/lyric_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/lyric/lyric_state_internal.h"
#include "testing/temp_dir.h"
#include "testing/time_limit.h"

namespace {

using velotest::ReadFile;

class LyricFiles : public ::testing::Test {
  protected:
    void SetUp() override { lyric::ResetState(); }

    ByteBuffer Buffer(const std::string& bytes) {
        ByteBuffer b;
        b.Assign(bytes.data(), static_cast<int>(bytes.size()));
        return b;
    }
    // Pads with 22-byte filler lines to at least 120 bytes, since LoadDownloadedLyric turns down
    // very short downloads. "hello" gives a 16-byte first line, so five fillers bring it to 126.
    static std::string LongLyric(const char* first) {
        std::string s = std::string("[00:01.00]") + first + "\n";
        while (s.size() < 120) s += "[00:09.00]filler line\n";
        return s;
    }

    velotest::TempDir dir_;
};

TEST_F(LyricFiles, LoadCandidateTakesLastPairWhenIndexBeyondAndKeepsFileBytes) {
    std::string a = dir_.Write("a.lrc", "[00:01.00]from a");
    std::string gbk = "[00:02.00]\xB8\xE8\xB4\xCA";
    std::string b = dir_.Write("b.lrc", gbk);
    // The list is flat, a tag and then a path for each candidate, and the index counts pairs: 5 is
    // beyond the two pairs here and is clamped to 1.
    CandidateList list = {"000", a, "000", b};
    EXPECT_EQ(LoadCandidate(list, 5), 1);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "歌词");
    EXPECT_EQ(lyric::State().lyricText, gbk);  // the file's own bytes, not the decoded text
    EXPECT_EQ(lyric::State().lyricPath, b);
    EXPECT_EQ(LoadCandidate(list, 0), 0);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "from a");
    EXPECT_EQ(LoadCandidate(list, -3), 0);  // a negative index takes the first pair
}

TEST_F(LyricFiles, LoadCandidateWithoutAPairOrWithBadFiles) {
    EXPECT_EQ(LoadCandidate({}, 0), -1);
    // A tag with no path after it does not make a pair.
    EXPECT_EQ(LoadCandidate({"000"}, 0), -1);

    std::string none = dir_.Write("none.lrc", "[ar:x]\n");
    ::testing::internal::CaptureStderr();
    // The result names the pair that was chosen, not whether it loaded; failure shows in
    // doc.status and on stderr.
    EXPECT_EQ(LoadCandidate({"000", dir_.File("missing.lrc"), "000", none}, 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.lrc Error,"),
              std::string::npos);
    EXPECT_EQ(lyric::State().doc.status, kLrcStatusFailed);
    EXPECT_EQ(LoadCandidate({"000", none}, 0), 0);
    EXPECT_EQ(lyric::State().doc.loaded, 0);
    EXPECT_TRUE(lyric::State().lyricPath.empty());
}

// Puts the entry name into the lyric text, so the parsed line proves which entry was asked for. It
// answers only to the pack path without the "z00" that precedes it in the candidate.
bool FakeZip(const std::string& pack, const std::string& entry, ByteBuffer& out) {
    if (pack != "/packs/x.zip") return false;
    out.AssignText(("[00:03.00]" + entry).c_str());
    return true;
}

TEST_F(LyricFiles, PackCandidatesGoThroughTheRegisteredReaderAndKeepLyricPath) {
    SetPackEntryReaders(nullptr, nullptr);
    // With no reader registered the pair is still chosen, but nothing is loaded.
    EXPECT_EQ(LoadCandidate({"z00/packs/x.zip", "song.lrc"}, 0), 0);
    EXPECT_EQ(lyric::State().doc.loaded, 0);
    SetPackEntryReaders(FakeZip, nullptr);
    EXPECT_EQ(LoadCandidate({"z00/packs/x.zip", "song.lrc"}, 0), 0);
    EXPECT_EQ(lyric::State().doc.loaded, 1);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "song.lrc");
    EXPECT_TRUE(lyric::State().lyricPath.empty());  // pack lyrics can't have their timing saved
    // The registration is not part of the fixture, so it is undone here to keep FakeZip out of
    // later tests.
    SetPackEntryReaders(nullptr, nullptr);
}

TEST_F(LyricFiles, DownloadedLyricByHandIsParsedAndStoredUnderArtistAndTitle) {
    const std::string folder = dir_.path().string();
    auto load = [&](ByteBuffer& b) { return LoadDownloadedLyric(b, folder, "AC/DC", ".."); };

    ByteBuffer shortOne = Buffer(std::string(99, 'x'));
    lyric::ParseIntoCurrent("[00:01.00]keep", 14);
    // 99 bytes are too few: the result is 0 and the lyric parsed just before stays current.
    EXPECT_EQ(load(shortOne), 0);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "keep");

    ByteBuffer noTags = Buffer(std::string(120, 'x'));
    // Long enough but without a timed line: the result is 1, distinct from both the 0 of a refusal
    // and the byte count of a success.
    EXPECT_EQ(load(noTags), 1);
    EXPECT_EQ(lyric::State().doc.status, kLrcStatusFailed);

    std::string lyric = LongLyric("hello");
    ByteBuffer good = Buffer(lyric);
    EXPECT_EQ(load(good), static_cast<int>(lyric.size()));
    // The separator in the artist must not lead out of the download folder.
    EXPECT_EQ(ReadFile(dir_.File("AC_DC - _.lrc")), lyric);
    EXPECT_TRUE(lyric::State().lyricPath.empty());
}

TEST_F(LyricFiles, StoredDownloadBecomesTheCurrentLyricFile) {
    const std::string folder = dir_.path().string();
    auto store = [&](ByteBuffer& b, const char* source, const char* artist, const char* title) {
        return StoreDownloadedLyric(b, folder, source, artist, title);
    };
    ByteBuffer empty;
    EXPECT_EQ(store(empty, "x", "a", "t"), 0);

    ByteBuffer lyric = Buffer("[00:01.00]x");
    // Empty names still count as names and give " - .lrc"; only the null artist below makes the
    // file name come from the last part of the source.
    EXPECT_EQ(store(lyric, "http://h/lrc/src.lrc", "", ""), 11);
    EXPECT_EQ(lyric::State().lyricPath, dir_.File(" - .lrc"));
    EXPECT_EQ(store(lyric, "http://h/lrc/src.lrc", nullptr, "t"), 11);
    EXPECT_EQ(lyric::State().lyricPath, dir_.File("src.lrc"));
    // Separators in the names become underscores, so "../.." turns into ".._.." and the file stays
    // in the folder.
    EXPECT_EQ(store(lyric, "../../escape\\x.lrc", "../..", "a/b"), 11);
    EXPECT_EQ(lyric::State().lyricPath, dir_.File(".._.. - a_b.lrc"));
    EXPECT_EQ(ReadFile(lyric::State().lyricPath), "[00:01.00]x");
    EXPECT_EQ(lyric::State().lyricText, "[00:01.00]x");
}

TEST_F(LyricFiles, OffsetWriteBackRoundTripKeepsEncodingAndReplacesItsOwnLine) {
    std::string gbk = "[00:01.00]\xB8\xE8\xB4\xCA\r\n[00:02.00]b";
    std::string path = dir_.Write("song.lrc", gbk);
    ASSERT_EQ(LoadCandidate({"000", path}, 0), 0);
    lyric::Writable().doc.offsetMs = 500;
    // The lyric has no final line break, so one is added before the tag: 27 bytes plus 14 make 41.
    EXPECT_EQ(WriteOffsetBack(), static_cast<int>((gbk + "\r\n[offset:500]").size()));
    EXPECT_EQ(ReadFile(path), gbk + "\r\n[offset:500]");
    lyric::Writable().doc.offsetMs = -1000;
    WriteOffsetBack();
    // The second write replaces the first tag instead of adding another, and the GBK bytes stay as
    // they were.
    EXPECT_EQ(ReadFile(path), gbk + "\r\n[offset:-1000]");

    ASSERT_EQ(LoadCandidate({"000", path}, 0), 0);
    EXPECT_EQ(lyric::State().doc.offsetMs, -1000);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "歌词");
}

TEST_F(LyricFiles, AFailedOffsetWriteBackLeavesTheLyricWholeAndSaysSo) {
    std::string lyric = LongLyric("first");
    while (lyric.size() < 3000)
        lyric += "[00:10.00]more filler to make a lyric of three kilobytes\n";
    std::string path = dir_.Write("song.lrc", lyric);
    ASSERT_EQ(LoadCandidate({"000", path}, 0), 0);
    lyric::Writable().doc.offsetMs = 500;
    // A file-size limit below the lyric's size stands in for a full disk or a quota.
    int result = velotest::RunWithin(5, [] {
        // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails
        // with an error that WriteOffsetBack can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        return WriteOffsetBack() == -1 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), lyric);
    // The lyric is the only entry left, so the failed write leaves no partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(LyricFiles, OnlyRegularFilesUpTo16MiBAreLoadedAsLyrics) {
    std::string fifo = dir_.File("fifo.lrc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string big = dir_.Write("big.lrc", "[00:01.00]a\n");
    // truncate extends the file with zero bytes to one byte over the limit; the file below ends
    // exactly on it and must load.
    ASSERT_EQ(truncate(big.c_str(), (16 << 20) + 1), 0);
    std::string fits = dir_.Write("fits.lrc", "[00:01.00]fits\n");
    ASSERT_EQ(truncate(fits.c_str(), 16 << 20), 0);
    std::filesystem::create_directory(dir_.File("folder.lrc"));
    const std::pair<std::string, const char*> cases[] = {
        {fifo, "Not a regular file"},
        {big, "File too large"},
        {dir_.File("folder.lrc"), "Is a directory"},
        {dir_.Write("empty.lrc", ""), "Empty file"},
    };
    for (const auto& [path, reason] : cases) {
        ::testing::internal::CaptureStderr();
        // A FIFO without a writer once hung the player here.
        int result = velotest::RunWithin(5, [&] { return LoadCandidate({"000", path}, 0); });
        EXPECT_EQ(result, 0) << path;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), " " + path + " Error," + reason + "\n");
    }
    EXPECT_EQ(LoadCandidate({"000", fits}, 0), 0);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "fits");
}

}  // namespace
