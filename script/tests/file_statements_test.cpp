/*
 * Runs the file statements on real files in a temporary folder and checks the files, variables and
 * console lines they leave. FakeHooks takes the interpreter's place: its map receives the
 * variables, its evaluator expands (name), and its vector collects the console lines. Most
 * operands name the folder as (dir), so they go through the evaluator before a file is touched.
 * Loading and saving return true even when the file can't be used and leave the outcome in a
 * .result variable, whereas GetFileInfo also returns false.
 */
#include "script/file_statements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "script/tests/fake_hooks.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class FileStatementsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/quill-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        f.vars["dir"] = dir;
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps zero bytes and \r\n as given. The temporary stream closes at the end
        // of the statement, so the file is complete before the code under test opens it.
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
    FakeHooks f;
};

TEST_F(FileStatementsTest, LoadFromFileTurnsZeroBytesIntoUnderscores) {
    // The explicit length keeps the bytes after the zero; without it the string would end at "a".
    Write("a.txt", std::string("a\0b\r\n", 5));
    std::string current = "cur";
    EXPECT_TRUE(LoadFromFile(current, "v (dir)/a.txt", f.hooks));
    EXPECT_EQ(f.vars["v"], "a_b\r\n");
    EXPECT_EQ(f.vars["loadfromfile.result"], "OK");
    EXPECT_EQ(current, "cur");

    // The target name "result" sends the text to the current value instead of a variable; the load
    // into v above left that value at "cur".
    EXPECT_TRUE(LoadFromFile(current, "result (dir)/A.TXT", f.hooks));  // case-blind names
    EXPECT_EQ(current, "a_b\r\n");
}

TEST_F(FileStatementsTest, LoadFromFileReportsMissingAndEmptyFiles) {
    Write("empty.txt", "");
    // The old value shows that a failed load clears its target instead of leaving it as it was.
    f.vars["v"] = "old";
    for (const std::string name : {"missing.txt", "empty.txt"}) {
        std::string current;
        f.console.clear();
        EXPECT_TRUE(LoadFromFile(current, "v (dir)/" + name, f.hooks));
        const std::string error = "ERROR:\r\n" + dir + "/" + name;
        EXPECT_EQ(f.vars["v"], "");
        EXPECT_EQ(f.vars["loadfromfile.result"], error);
        EXPECT_EQ(f.console, std::vector<std::string>{error});
    }
}

TEST_F(FileStatementsTest, OperandsWithoutTwoPartsDoNothingAndEmptyOnesFail) {
    std::string current;
    EXPECT_FALSE(LoadFromFile(current, "  ", f.hooks));
    EXPECT_FALSE(SaveToFile("", f.hooks));
    EXPECT_FALSE(AppendLog(" ", f.hooks));
    // One word is an operand, so the line succeeds, but without a file name nothing is loaded and
    // v is never created. Only a blank operand returns false.
    EXPECT_TRUE(LoadFromFile(current, "v", f.hooks));
    // (nothing) is an unknown variable and expands to no text. With no content to save, the file
    // isn't even created.
    EXPECT_TRUE(SaveToFile("(dir)/x.txt (nothing)", f.hooks));  // empty content
    EXPECT_FALSE(fs::exists(dir + "/x.txt"));
    EXPECT_TRUE(f.vars.find("v") == f.vars.end());
}

TEST_F(FileStatementsTest, SaveToFileReplacesAndReportsFailureWithTheContent) {
    Write("s.txt", "old old old");
    EXPECT_TRUE(SaveToFile("(dir)/s.txt new text", f.hooks));
    EXPECT_EQ(Read("s.txt"), "new text");
    EXPECT_EQ(f.vars["savetofile.result"], "OK");

    EXPECT_TRUE(SaveToFile("(dir)/no/such/folder.txt data", f.hooks));
    // The error carries the content that couldn't be saved, not the path, unlike the one from
    // loading.
    EXPECT_EQ(f.vars["savetofile.result"], "ERROR:\r\ndata");
    EXPECT_EQ(f.console, std::vector<std::string>{"ERROR:\r\ndata"});
}

TEST_F(FileStatementsTest, LogAppendsWithoutLineEnds) {
    EXPECT_TRUE(AppendLog("(dir)/log.txt one", f.hooks));
    EXPECT_TRUE(AppendLog("(dir)/log.txt two words", f.hooks));
    // A log that can't be written is silent: the call still returns true, and the console stays
    // empty.
    EXPECT_TRUE(AppendLog("(dir)/no/such/log.txt lost", f.hooks));
    EXPECT_EQ(Read("log.txt"), "onetwo words");
    EXPECT_TRUE(f.console.empty());
}

TEST_F(FileStatementsTest, FileInfoSetsSizeAndLocalTimes) {
    setenv("TZ", "UTC", 1);
    Write("i.txt", "12345");
    const std::string path = dir + "/i.txt";
    fs::last_write_time(path, fs::file_time_type::clock::now());
    ASSERT_TRUE(GetFileInfo(path, f.hooks));
    EXPECT_EQ(f.vars["getfileinfo.size"], "5");
    EXPECT_EQ(f.vars["getfileinfo.result"], "OK");
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    for (const char* v : {"getfileinfo.a", "getfileinfo.c", "getfileinfo.m"}) {
        EXPECT_TRUE(std::regex_match(f.vars[v], stamp)) << v << " " << f.vars[v];
    }
    ASSERT_EQ(f.console.size(), 8u);
    EXPECT_EQ(f.console[0], "\toff_t st_size   = 5  Bytes");
    // Each time as ctime writes it, its line end included.
    const std::regex ctimeText(R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\n)");
    const char* timeLines[] = {
        "\ttime_t st_atime = ", "\ttime_t st_mtime = ", "\ttime_t st_ctime = "};
    for (int i = 0; i < 3; ++i) {
        const std::string& line = f.console[static_cast<size_t>(i) + 1];
        // rfind from position 0 can match only at the start, so this is a prefix test. It has to
        // hold before substr cuts the prefix off.
        ASSERT_EQ(line.rfind(timeLines[i], 0), 0u) << line;
        EXPECT_TRUE(std::regex_match(line.substr(strlen(timeLines[i])), ctimeText)) << line;
    }
    EXPECT_EQ(f.console[4], " Size: 5");
    EXPECT_EQ(f.console[7], "Modify: " + f.vars["getfileinfo.m"]);
    EXPECT_EQ(FileSizeOf(path, f.hooks), 5);
}

TEST_F(FileStatementsTest, FileInfoOfAMissingFileFails) {
    const std::string path = dir + "/none";
    EXPECT_FALSE(GetFileInfo(path, f.hooks));
    EXPECT_EQ(f.vars["getfileinfo.result"], "ERROR: GetFileInfo : " + path);
    EXPECT_EQ(f.console,
              (std::vector<std::string>{"Can't Get File < " + path + " >'s information !\n",
                                        "ERROR: GetFileInfo : " + path}));
    // GetFileInfo left two lines here; clearing them shows that FileSizeOf writes just one, with
    // its own wording, and returns -1.
    f.console.clear();
    EXPECT_EQ(FileSizeOf(path, f.hooks), -1);
    EXPECT_EQ(f.console, std::vector<std::string>{"Can't Get File < " + path +
                                                  " >'s information of length!\n"});
}

}  // namespace
}  // namespace quill
