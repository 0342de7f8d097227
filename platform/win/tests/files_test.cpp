// Reading and rewriting the files users keep: nothing that is not a regular file is
// read or replaced, and a rewrite that fails leaves the old file whole.
#include "platform/win/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "testing/time_limit.h"

namespace {

namespace fs = std::filesystem;
using velotest::ReadFile;

// Each test has its own folder, which lets it count the entries at the end to find a temporary
// file left behind.
class Files : public ::testing::Test {
  protected:
    velotest::TempDir dir_;
    std::string why_;
};

// Covers both an existing file, whose permissions must carry over to the new content, and a name
// that doesn't exist yet.
TEST_F(Files, ReplaceWritesNewContentKeepsModeAndLeavesNoTemporaryFile) {
    std::string path = dir_.Write("a.lrc", "old");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(win::ReplaceFile(path, "new content", why_)) << why_;
    EXPECT_EQ(ReadFile(path), "new content");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(win::ReplaceFile(dir_.File("new.lrc"), "made", why_)) << why_;
    EXPECT_EQ(ReadFile(dir_.File("new.lrc")), "made");
    // Only a.lrc and new.lrc may be there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
}

// The new content goes to the file the link points to, since replacing the link itself would cut
// the user's file off from it. A link to nothing is refused and stays, and its target is not
// created.
TEST_F(Files, ReplaceFollowsALinkAndKeepsItALink) {
    std::string target = dir_.Write("real/winamp.ini", "old");
    std::string link = dir_.File("winamp.ini");
    fs::create_symlink(target, link);
    ASSERT_TRUE(win::ReplaceFile(link, "new", why_)) << why_;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
    fs::create_symlink(dir_.File("nowhere"), dir_.File("dangling"));
    EXPECT_FALSE(win::ReplaceFile(dir_.File("dangling"), "x", why_));
    EXPECT_TRUE(fs::is_symlink(dir_.File("dangling")));
}

TEST_F(Files, ReplaceLeavesDevicesFifosFoldersAndReadOnlyFilesAlone) {
    std::string device = dir_.File("null");
    // Device 1, 3 is the null device on Linux. The test makes its own node, so a wrong replacement
    // hits the temporary folder and not /dev. Making one takes privileges, hence the skip.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod";
    std::string fifo = dir_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string readOnly = dir_.Write("ro.ini", "kept");
    chmod(readOnly.c_str(), 0444);
    fs::create_directory(dir_.File("folder"));
    fs::create_symlink(device, dir_.File("link-to-null"));

    const std::pair<std::string, const char*> cases[] = {
        {device, "Not a regular file"}, {dir_.File("link-to-null"), "Not a regular file"},
        {fifo, "Not a regular file"},   {dir_.File("folder"), "Is a directory"},
        {readOnly, "Read-only file"},  // refused even for root, as a read-only file was
    };
    for (const auto& [path, reason] : cases) {
        // Opening the FIFO could wait for ever, so each case runs under a time limit. The result
        // is 0 only when the call both fails and gives the expected reason.
        EXPECT_EQ(velotest::RunWithin(5,
                                      [&] {
                                          std::string why;
                                          bool ok = win::ReplaceFile(path, "junk", why);
                                          return !ok && why == reason ? 0 : 1;
                                      }),
                  0)
            << path;
    }
    struct stat st;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // lstat looks at the entry itself, so anything put in place of the FIFO would show.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadFile(readOnly), "kept");
    // The device, the FIFO, the read-only file, the folder and the link: no temporary file is
    // added, even by a refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 5);
}

// The new content of 3100 bytes breaks off at 2048. Had it been written over the old file, that
// would now begin with "b"; the old bytes survive only if the new ones go elsewhere first.
TEST_F(Files, AShortWriteLeavesTheOldFileWhole) {
    std::string path = dir_.Write("song.lrc", std::string(3000, 'a'));
    // A file-size limit of 2 KiB stands in for a full disk or a quota.
    int result = velotest::RunWithin(5, [&] {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
        // whose text is the reason expected below.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        return !win::ReplaceFile(path, std::string(3100, 'b'), why) && why == "File too large" ? 0
                                                                                               : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), std::string(3000, 'a'));
    // The half-written temporary file must be removed on failure too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// The big file is 1 GiB against a limit of 1 MiB, and takes almost no disk space because it is
// sparse. /dev/zero never ends, so it has to be refused by its type before a read.
TEST_F(Files, ReadTakesRegularFilesOnlyAndRefusesLargeOnesUnread) {
    std::string fifo = dir_.File("fifo.lrc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string big = dir_.File("big.lrc");
    ASSERT_EQ(truncate(dir_.Write("big.lrc", "").c_str(), 1 << 30), 0);  // sparse
    fs::create_directory(dir_.File("folder.lrc"));
    struct Case {
        std::string path;
        const char* why;  // null: read
    } cases[] = {
        {dir_.Write("a.lrc", "abc"), nullptr},
        {dir_.Write("empty.lrc", ""), nullptr},
        {fifo, "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {dir_.File("folder.lrc"), "Is a directory"},
        {big, "File too large"},
        {dir_.File("missing.lrc"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velotest::RunWithin(5,
                                      [&] {
                                          std::string why;
                                          auto bytes = win::ReadRegularFile(c.path, 1 << 20, why);
                                          // An empty file must give a value that holds no bytes,
                                          // which is not the same as no value, the sign of a
                                          // failure.
                                          if (!c.why)
                                              return bytes && *bytes == ReadFile(c.path) ? 0 : 1;
                                          return !bytes && why == c.why ? 0 : 1;
                                      }),
                  0)
            << c.path;
    }
}

// A missing file is created and an existing one keeps its content. The FIFO has no reader, so an
// append that waited for one would run into the time limit.
TEST_F(Files, AppendAddsToRegularFilesOnly) {
    std::string log = dir_.Write("log.txt", "a");
    ASSERT_TRUE(win::AppendToFile(log, "b", why_));
    ASSERT_TRUE(win::AppendToFile(dir_.File("new.txt"), "c", why_));
    EXPECT_EQ(ReadFile(log), "ab");
    EXPECT_EQ(ReadFile(dir_.File("new.txt")), "c");
    std::string fifo = dir_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(velotest::RunWithin(5,
                                  [&] {
                                      std::string why;
                                      return win::AppendToFile(fifo, "x", why) ? 1 : 0;
                                  }),
              0);
}

}  // namespace
