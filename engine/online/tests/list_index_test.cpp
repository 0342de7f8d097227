// The lyric list index read from real files written by the fixture writer, whole and
// damaged.
#include "engine/online/list_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/online/online_state.h"
#include "platform/win/diagnostics.h"
#include "testing/temp_dir.h"
#include "tools/list_index_writer.h"

namespace {

using listindex::PutInt;
using velotest::TempDir;
using Lines = std::vector<std::string>;

// Two records share the title "Song"; one title is empty and one is GBK.
listindex::Index Fixture() {
    listindex::Index index;
    index.singers = {"Alpha", "Beta"};
    index.prefixes = {"a/", "b/"};
    index.suffixes = {".lrc", ".txt"};
    index.titles = {"Song", "", "\xd2\xb9\xc7\xfa"};
    // Each record holds the indexes of its title, singer, suffix and prefix, in that order. {0, 1,
    // 1, 1} is title "Song", singer "Beta", suffix ".txt" and prefix "b/", which gives the path
    // "b/Beta - Song.txt".
    index.records = {{0, 0, 0, 0}, {0, 1, 1, 1}, {1, 0, 0, 1}, {2, 1, 0, 0}};
    index.webAddress = "http://lyrics.example/";
    index.baseAddress = "http://lyrics.example/lrc/";
    return index;
}

// Entry i of kTitles and of kPaths belongs to record i of Fixture, so a change to the fixture's
// records must be made in both lists. The GBK title is expected in UTF-8.
const Lines kTitles = {"Alpha - Song", "Beta - Song", "Alpha - ", "Beta - 夜曲"};
const Lines kPaths = {"a/Alpha - Song.lrc", "b/Beta - Song.txt", "b/Alpha - .lrc",
                      "a/Beta - 夜曲.lrc"};

// The diagnostic lines written while it lives.
class DiagnosticCapture {
  public:
    // Diagnostics are process-wide, so they go to this temporary file only until the destructor
    // runs. The destructor's body resets the stream before file_ is closed, so no diagnostic can
    // reach a closed file.
    DiagnosticCapture() : file_(tmpfile()) { win::SetDiagnosticStream(file_.get()); }
    ~DiagnosticCapture() { win::ResetDiagnosticStream(); }
    Lines Read() {
        // The flush brings buffered lines into the file before the rewind starts reading from its
        // beginning.
        fflush(file_.get());
        rewind(file_.get());
        Lines lines;
        char line[2048];
        // fgets takes at most 2047 bytes at a time, so a longer diagnostic line would come back as
        // several entries.
        while (fgets(line, sizeof line, file_.get())) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        }
        return lines;
    }

  private:
    win::FilePtr file_;
};

// What one load gave back: the returned number and the three outputs. The load helpers start from
// a new object, so nothing is carried over from an earlier load.
struct Loaded {
    int result = 0;
    Lines titles;
    Lines paths;
    std::string base;
};

Loaded LoadFile(const std::string& path) {
    Loaded out;
    out.result = LoadLyricListIndex(path.c_str(), out.titles, out.paths, out.base);
    return out;
}

// Read from a block exactly as long as bytes, so a read past the end is caught by the
// address sanitizer.
Loaded ReadExact(const std::string& bytes) {
    auto block = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.get());
    Loaded out;
    out.result = ReadLyricListIndex(std::string_view(block.get(), bytes.size()), out.titles,
                                    out.paths, out.base);
    return out;
}

TEST(LyricListIndex, WholeIndexLoadsBothListsAndWritesWhatItReads) {
    TempDir dir;
    listindex::Layout layout;
    // The writer reports in layout where it put the parts; the test needs the singer list's offset
    // for the log line it expects below.
    const std::string bytes = listindex::Write(Fixture(), &layout);
    const std::string path = dir.Write("0lrcstd.ls", bytes);
    DiagnosticCapture capture;
    const Loaded got = LoadFile(path);
    EXPECT_EQ(got.result, 4);
    EXPECT_EQ(got.titles, kTitles);
    EXPECT_EQ(got.paths, kPaths);
    EXPECT_EQ(got.base, "http://lyrics.example/lrc/");

    char singers[64];
    // The log shows the same offset twice, in decimal and as eight hexadecimal digits.
    snprintf(singers, sizeof singers, "End titles offset=%d , %08x", layout.singers,
             layout.singers);
    // The order counts: the sizes and addresses first, then the singer count, the prefixes, the
    // suffixes and finally one full address for each record, made of the base address and the
    // record's path.
    const Lines expect = {
        "Total count is " + std::to_string(bytes.size()) + " ",
        "总共歌词数量 = 4",
        "WebAddress  is http://lyrics.example/ ",
        "下载基地址 is http://lyrics.example/lrc/ ",
        singers,
        "歌手总数： 2",
        "a/",
        "b/",
        ".lrc",
        ".txt",
        "http://lyrics.example/lrc/a/Alpha - Song.lrc",
        "http://lyrics.example/lrc/b/Beta - Song.txt",
        "http://lyrics.example/lrc/b/Alpha - .lrc",
        "http://lyrics.example/lrc/a/Beta - 夜曲.lrc",
    };
    EXPECT_EQ(capture.Read(), expect);
}

TEST(LyricListIndex, IndexWithoutRecordsOrListsLoadsNothing) {
    listindex::Index index;
    index.baseAddress = "http://base/";
    const Loaded got = ReadExact(listindex::Write(index));
    // An index with no records is still an index: the result is 0 and not -1, and its base address
    // is delivered.
    EXPECT_EQ(got.result, 0);
    EXPECT_TRUE(got.titles.empty());
    EXPECT_TRUE(got.paths.empty());
    EXPECT_EQ(got.base, "http://base/");
}

TEST(LyricListIndex, FilesThatAreNoIndexLoadNothing) {
    TempDir dir;
    std::string wrongMagic = listindex::Write(Fixture());
    // One changed byte in an otherwise whole index is enough for it to be refused.
    wrongMagic[1] = 'X';
    const std::string shortHeader = listindex::Write(Fixture()).substr(0, 439);
    // Neither a FIFO nor a file over 2 GiB (sparse here) is waited for or read.
    const std::string fifo = dir.File("fifo.ls");
    // Opening a FIFO for plain reading blocks until a writer appears, so a loader that did so
    // would hang the test here.
    EXPECT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const std::string huge = dir.Write("huge.ls", listindex::Write(Fixture()));
    // 1 << 31 is 2147483648, one more than a signed 32-bit integer holds; the cast to off_t keeps
    // the shift itself from overflowing. The file still begins with a whole index, so its size is
    // the only reason to refuse it.
    EXPECT_EQ(truncate(huge.c_str(), off_t{1} << 31), 0);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", dir.File("none.ls")},
        {"empty", dir.Write("empty.ls", "")},
        {"one byte", dir.Write("one.ls", "L")},
        {"wrong magic", dir.Write("magic.ls", wrongMagic)},
        {"shorter than its header", dir.Write("short.ls", shortHeader)},
        {"a FIFO", fifo},
        {"over 2 GiB", huge},
    };
    for (const auto& c : cases) {
        DiagnosticCapture capture;
        const Loaded got = LoadFile(c.path);
        // A refused file gives -1, unlike the 0 of an index without records, and leaves all three
        // outputs empty.
        EXPECT_EQ(got.result, -1) << c.name;
        EXPECT_TRUE(got.titles.empty() && got.paths.empty() && got.base.empty()) << c.name;
        // Most installs have no index: its absence is not worth a line in the log.
        if (c.path == dir.File("none.ls")) {
            EXPECT_EQ(capture.Read(), Lines{});
        }
    }
}

// Each case damages one spot of a whole index and names the records that must survive. Damage to
// one record costs only that record, while an unusable table or singer list costs them all.
TEST(LyricListIndex, DamagedIndexLoadsOnlyWhatLiesInBounds) {
    listindex::Layout at;
    const std::string whole = listindex::Write(Fixture(), &at);
    // As an offset, size is the first position outside the file, the smallest value that must be
    // refused as past the end.
    const int64_t size = static_cast<int64_t>(whole.size());
    // Records are 12 bytes long and lie one after another; the table holds a 4-byte offset for
    // each. record(1) + 4, the singer index of record 1, is therefore at.records + 16.
    auto record = [&](int i) { return static_cast<size_t>(at.records + 12 * i); };
    auto tableEntry = [&](int i) { return static_cast<size_t>(at.table + 4 * i); };
    // The survivors follow from Fixture. With the prefix count cut to 1, only records 0 and 3
    // load, as both use prefix 0. A singer index of 2 equals the singer count, so it is the first
    // invalid one. A record placed at size - 6 has only 6 of its 12 bytes inside the file.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        std::vector<int> expect;  // the records of the whole index that still load
    } cases[] = {
        {"record count past the table",
         [&](std::string& b) { PutInt(b, listindex::kRecordCountAt, 1000000, 4); },
         {0, 1, 2, 3}},
        {"negative record count",
         [&](std::string& b) { PutInt(b, listindex::kRecordCountAt, -1, 4); },
         {}},
        {"table past the end",
         [&](std::string& b) { PutInt(b, listindex::kRecordTableAt, size, 4); },
         {}},
        {"table before the start",
         [&](std::string& b) { PutInt(b, listindex::kRecordTableAt, -4, 4); },
         {}},
        {"record past the end",
         [&](std::string& b) { PutInt(b, tableEntry(1), 0x7FFFFFFF, 4); },
         {0, 2, 3}},
        {"record cut by the end",
         [&](std::string& b) { PutInt(b, tableEntry(1), size - 6, 4); },
         {0, 2, 3}},
        {"title past the end", [&](std::string& b) { PutInt(b, record(0), size, 4); }, {1, 2, 3}},
        {"title before the start", [&](std::string& b) { PutInt(b, record(0), -1, 4); }, {1, 2, 3}},
        {"title longer than the file's rest",
         [&](std::string& b) {
             // The new byte lands at offset size, the old end, and record 3's title is pointed at
             // it. It stands for a title length of 255 with no bytes behind it.
             b.push_back('\xff');
             PutInt(b, record(3), size, 4);
         },
         {0, 1, 2}},
        {"singer index at the count",
         [&](std::string& b) { PutInt(b, record(1) + 4, 2, 2); },
         {0, 2, 3}},
        {"negative singer index",
         [&](std::string& b) { PutInt(b, record(1) + 4, -1, 2); },
         {0, 2, 3}},
        {"suffix index past the list",
         [&](std::string& b) { PutInt(b, record(2) + 6, 200, 1); },
         {0, 1, 3}},
        {"negative prefix index",
         [&](std::string& b) { PutInt(b, record(3) + 8, -5, 2); },
         {0, 1, 2}},
        {"prefix list shorter than the records need",
         [&](std::string& b) { PutInt(b, listindex::kPrefixCountAt, 1, 2); },
         {0, 3}},
        {"singer list past the end",
         [&](std::string& b) { PutInt(b, listindex::kSingerListAt, size, 4); },
         {}},
        {"negative singer list",
         [&](std::string& b) { PutInt(b, listindex::kSingerListAt, -100, 4); },
         {}},
        {"singer count past the end of the file",
         [&](std::string& b) { PutInt(b, listindex::kSingerCountAt, 30000, 2); },
         {0, 1, 2, 3}},
        {"negative list counts",
         [&](std::string& b) { PutInt(b, listindex::kSuffixCountAt, -2, 2); },
         {}},
    };
    for (const auto& c : cases) {
        // A new copy for each case keeps damage from adding up, and the offsets in at still hold
        // for it.
        std::string bytes = whole;
        c.damage(bytes);
        const Loaded got = ReadExact(bytes);
        Lines titles, paths;
        // Titles and paths are collected from the same record numbers, so the comparison also
        // catches lists that lose their pairing or their order.
        for (int i : c.expect) {
            titles.push_back(kTitles[i]);
            paths.push_back(kPaths[i]);
        }
        // The result is the number of records loaded, not the count stored in the header, which
        // some cases falsify.
        EXPECT_EQ(got.result, static_cast<int>(titles.size())) << c.name;
        EXPECT_EQ(got.titles, titles) << c.name;
        EXPECT_EQ(got.paths, paths) << c.name;
    }
}

TEST(LyricListIndex, AddressesWithoutTheirZeroByteEndWithTheirFields) {
    std::string bytes = listindex::Write(Fixture());
    // Both fields are filled to their last byte, 128 and 256, so no zero byte marks an end. A
    // reader that looked for one would run on into whatever follows the field.
    std::fill_n(bytes.begin() + listindex::kWebAddressAt, 128, 'w');
    std::fill_n(bytes.begin() + listindex::kBaseAddressAt, 256, 'b');
    DiagnosticCapture capture;
    const Loaded got = ReadExact(bytes);
    EXPECT_EQ(got.base, std::string(256, 'b'));
    const Lines lines = capture.Read();
    // An assertion, since reading lines[2] from a shorter list would be out of range.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "WebAddress  is " + std::string(128, 'w') + " ");
}

TEST(LyricListIndex, EveryCutOfTheFileLoadsSomeOfItsRecordsAndNothingElse) {
    const std::string whole = listindex::Write(Fixture());
    // The cuts run from the bare header to one byte less than the whole file. ReadExact gives each
    // a block of just that size, so a read beyond the cut is caught at every length.
    for (size_t size = listindex::kHeaderSize; size < whole.size(); ++size) {
        const Loaded got = ReadExact(whole.substr(0, size));
        ASSERT_EQ(got.titles.size(), got.paths.size()) << size;
        // Strictly fewer: even a cut of one byte must cost at least one record.
        ASSERT_LT(got.titles.size(), kTitles.size()) << size;
        for (const std::string& title : got.titles)
            EXPECT_NE(std::find(kTitles.begin(), kTitles.end(), title), kTitles.end()) << size;
    }
}

TEST(LyricListIndex, ReloadEmptiesTheStateAndReadsTheFileInTheCurrentFolder) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    // ReloadLyricListIndex takes no path, so the test has to move the whole process into the
    // folder that holds the file.
    std::filesystem::current_path(dir.path());
    dir.Write(kLyricListIndexFile, listindex::Write(Fixture()));
    EXPECT_EQ(ReloadLyricListIndex(), 4);
    EXPECT_EQ(online::State().listTitles, kTitles);
    EXPECT_EQ(online::State().listPaths, kPaths);
    EXPECT_EQ(online::State().listBase, "http://lyrics.example/lrc/");

    // The second reload starts with the lists still full; it must empty them although there is no
    // file to read.
    std::filesystem::remove(dir.File(kLyricListIndexFile));
    EXPECT_EQ(ReloadLyricListIndex(), -1);
    EXPECT_TRUE(online::State().listTitles.empty());
    EXPECT_TRUE(online::State().listPaths.empty());
    EXPECT_TRUE(online::State().listBase.empty());
    // The current folder and the online state belong to the process, so both are put back for the
    // tests that follow. The checks above are EXPECTs, which let a failed test still get here.
    std::filesystem::current_path(previous);
    online::ResetState();
}

}  // namespace
