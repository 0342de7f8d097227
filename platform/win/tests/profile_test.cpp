/*
 * Checks reading and writing of INI settings files, through the Windows-style profile calls and
 * through ProfileFile, which collects changes and saves them together. The fixture points
 * VELO_WINDIR at a folder below a fresh temporary root. WriteFile and ReadFile reach winamp.ini
 * there directly, so that the tests can compare exact bytes, while Get reads it through the
 * profile call. Cases that could hang, such as a locked folder, a fifo or a very large file, run
 * in a child process with a time limit.
 */
#include "platform/win/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "testing/time_limit.h"

namespace fs = std::filesystem;

namespace {

// Latin letters and Chinese characters in one name let the tests cover both matching by case and
// the legacy code page.
const char* const kSection = "Velo 歌词同步显示";

// Each test gets its own settings folder, not yet created, named by VELO_WINDIR.
class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velo-profile-XXXXXX").string();
        // Creates just the root. The settings folder below it stays missing, so a test can tell
        // whether a call made it.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        folder_ = root_ / "settings";
        setenv("VELO_WINDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VELO_WINDIR");
        fs::remove_all(root_);
    }

    // Creates the folder if needed and replaces the whole file.
    void WriteFile(const std::string& text) {
        fs::create_directories(folder_);
        std::ofstream(folder_ / "winamp.ini", std::ios::binary) << text;
    }
    // A missing file reads as an empty string, which the folder lock test relies on.
    std::string ReadFile() {
        std::ifstream in(folder_ / "winamp.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Get(const char* section, const char* key, const char* def = "?", DWORD size = 256) {
        // Filled with a marker byte and then cut to the returned count. Zeros inside a list of
        // names survive, and a count that is too large would show the marker.
        std::string buf(size, '\x7f');
        DWORD n = win::GetPrivateProfileString(section, key, def, buf.data(), size, "winamp.ini");
        buf.resize(n);
        return buf;
    }

    fs::path root_;
    fs::path folder_;
};

TEST_F(ProfileTest, ReadsGiveDefaultsAndNeverCreateTheSettingsFolder) {
    EXPECT_EQ(Get(kSection, "DOWNLOAD_PATH", "./"), "./");
    EXPECT_EQ(win::GetPrivateProfileInt(kSection, "BEN", 1, "winamp.ini"), 1u);
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(ProfileTest, FirstWriteCreatesFolderFileSectionAndKey) {
    ASSERT_TRUE(win::WritePrivateProfileString(kSection, "BEN", "1", "winamp.ini"));
    ASSERT_TRUE(win::WritePrivateProfileString(kSection, "GC_PATH1", "000D:\\lrc", "winamp.ini"));
    // The second write finds the section made by the first and adds its line there.
    EXPECT_EQ(ReadFile(), std::string("[") + kSection + "]\nBEN=1\nGC_PATH1=000D:\\lrc\n");
    EXPECT_EQ(Get(kSection, "GC_PATH1"), "000D:\\lrc");
}

TEST_F(ProfileTest, WritingKeepsOtherSectionsKeysCommentsAndLineEndings) {
    WriteFile(
        "; Winamp settings\r\n"
        "[Winamp]\r\n"
        "outname=out_wave.dll\r\n"
        "\r\n"
        "[velo 歌词同步显示]\r\n"
        "; chosen by hand\r\n"
        "ben = 0\r\n"
        "GC_PATH_NUM=5\r\n"
        "\r\n"
        "[Other]\r\n"
        "x=1");
    // The section is found in spite of its case. "ben = 0" becomes "ben=1": the key keeps its
    // spelling, and the blanks around "=" go with the old value.
    ASSERT_TRUE(win::WritePrivateProfileString(kSection, "BEN", "1", "winamp.ini"));
    // A new key goes after the last line of its section that is not blank, so the blank line
    // before [Other] stays where it was.
    ASSERT_TRUE(win::WritePrivateProfileString(kSection, "AUTO_DOWN", "0", "winamp.ini"));
    // The file ends in "x=1" without a line break. One has to be added first, in the file's own CR
    // LF style, or the new key would join that line.
    ASSERT_TRUE(win::WritePrivateProfileString("other", "y", "2", "winamp.ini"));
    ASSERT_TRUE(win::WritePrivateProfileString("New", "z", "3", "winamp.ini"));
    EXPECT_EQ(ReadFile(),
              "; Winamp settings\r\n"
              "[Winamp]\r\n"
              "outname=out_wave.dll\r\n"
              "\r\n"
              "[velo 歌词同步显示]\r\n"
              "; chosen by hand\r\n"
              "ben=1\r\n"
              "GC_PATH_NUM=5\r\n"
              "AUTO_DOWN=0\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=1\r\n"
              "y=2\r\n"
              "[New]\r\n"
              "z=3\r\n");
}

TEST_F(ProfileTest, SectionAndKeyNamesMatchWithoutRegardToCase) {
    WriteFile("[Velo 歌词同步显示]\nGc_Path1=000a\n[VELO]\nKey=upper\n");
    EXPECT_EQ(Get("VELO 歌词同步显示", "gc_path1"), "000a");
    // Blanks around the section and key names that are asked for do not count.
    EXPECT_EQ(Get("  velo ", " KEY "), "upper");
    EXPECT_EQ(Get("Velo 歌词同步显示", "Key"), "?");  // keys belong to their own section
}

TEST_F(ProfileTest, StringReadsTrimUnquoteTruncateAndCount) {
    WriteFile(
        "[S]\n"
        "plain=abc\n"
        "spaced =  a b  \t\n"
        "quoted=\" x \"\n"
        "single='y'\n"
        "half=\"z\n"
        "empty=\n"
        "novalue\n"
        "han=歌词同步\n");
    struct Case {
        const char* key;
        const char* def;
        DWORD size;
        std::string expect;
    } cases[] = {
        {"plain", "d", 256, "abc"},
        {"plain", "d", 3, "ab"},  // size - 1 bytes and the terminator
        {"plain", "d", 1, ""},
        {"spaced", "d", 256, "a b"},
        {"quoted", "d", 256, " x "},
        {"single", "d", 256, "y"},
        {"half", "d", 256, "\"z"},
        {"empty", "d", 256, ""},
        {"novalue", "d", 256, "d"},
        {"missing", "def  ", 256, "def"},  // trailing blanks of the default go
        {"missing", nullptr, 256, ""},
        {"missing", "default", 4, "def"},
        {"han", "d", 8, "歌词"},  // 7 bytes fit, a character is 3: never half of one
    };
    for (const Case& c : cases) {
        // Four bytes more than the call is told about. The first of them must still hold the
        // marker afterwards.
        std::string buf(c.size + 4, '\x7f');
        DWORD n = win::GetPrivateProfileString("S", c.key, c.def, buf.data(), c.size, "winamp.ini");
        // The returned count leaves out the terminator, which the next check finds right behind
        // the text.
        EXPECT_EQ(std::string(buf.data(), n), c.expect) << c.key << " size " << c.size;
        EXPECT_EQ(buf[n], '\0') << c.key;
        EXPECT_EQ(buf[c.size], '\x7f') << c.key << ": wrote past the buffer";
    }
}

TEST_F(ProfileTest, IntegerReadsTakeTheLeadingNumber) {
    WriteFile("[S]\na=42\nb= -7 \nc=12abc\nd=abc\ne=\nf=0x1F\n");
    // The default of 99 tells an absent value from a present one that is no number, which gives 0.
    // Reading stops at the first character that does not fit, so 12abc gives 12, and a 0x prefix
    // selects hexadecimal, so 0x1F gives 31. A negative number comes back wrapped into the
    // unsigned type.
    struct Case {
        const char* key;
        UINT expect;
    } cases[] = {
        {"a", 42}, {"b", static_cast<UINT>(-7)},
        {"c", 12}, {"d", 0},
        {"e", 99},  // empty counts as absent
        {"f", 31}, {"missing", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::GetPrivateProfileInt("S", c.key, 99, "winamp.ini"), c.expect) << c.key;
    }
}

TEST_F(ProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
    WriteFile("[A]\nk=1\nm=2\n[B]\n; note\nn=3\n[C]\no=4\n");
    ASSERT_TRUE(win::WritePrivateProfileString("a", "K", nullptr, "winamp.ini"));
    ASSERT_TRUE(win::WritePrivateProfileString("b", nullptr, nullptr, "winamp.ini"));
    // Removing section B takes its comment line along with its key.
    EXPECT_EQ(ReadFile(), "[A]\nm=2\n[C]\no=4\n");
    // Deleting what is not there writes nothing and still succeeds.
    EXPECT_TRUE(win::WritePrivateProfileString("Z", "q", nullptr, "other.ini"));
    EXPECT_FALSE(fs::exists(folder_ / "other.ini"));
}

TEST_F(ProfileTest, NullSectionOrKeyListsNamesCutToFit) {
    WriteFile("[One]\na=1\nbb=2\n[two]\n[ONE]\nc=3\n");
    // Each name ends in a zero, and the count includes them: "One" and "two" take 4 bytes each, 8
    // in all. The second header [ONE] is the same section and is not listed again.
    EXPECT_EQ(Get(nullptr, nullptr), std::string("One\0two\0", 8));
    // Both parts of the section add their keys: 2, 3 and 2 bytes make 7.
    EXPECT_EQ(Get("one", nullptr), std::string("a\0bb\0c\0", 7));
    // Too small: the list is cut, ends in two zeros, and the count is size - 2.
    std::string buf(7, '\x7f');
    EXPECT_EQ(win::GetPrivateProfileString(nullptr, nullptr, "", buf.data(), 7, "winamp.ini"), 5u);
    EXPECT_EQ(buf, std::string("One\0t\0\0", 7));
}

TEST_F(ProfileTest, ValuesAreStoredUpToTheirFirstLineBreak) {
    ASSERT_TRUE(win::WritePrivateProfileString("S", "k", "first\n[Evil]\nx=1", "winamp.ini"));
    // The rest of the value is dropped, so a value cannot bring in a section or key of its own.
    EXPECT_EQ(ReadFile(), "[S]\nk=first\n");
    // A key containing "=" is refused, because the line a=b=1 would read back as key a with value
    // b=1.
    EXPECT_FALSE(win::WritePrivateProfileString("S", "a=b", "1", "winamp.ini"));
}

TEST_F(ProfileTest, FileNamesWithAFolderAreUsedAsGiven) {
    fs::path elsewhere = root_ / "x.ini";
    ASSERT_TRUE(win::WritePrivateProfileString("S", "k", "v", elsewhere.c_str()));
    char buf[16];
    EXPECT_EQ(win::GetPrivateProfileString("S", "k", "", buf, sizeof buf, elsewhere.c_str()), 1u);
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(ProfileTest, WritersInSeveralProcessesLoseNoKey) {
    // Creates the folder and the file first, so that the children compete over the update alone.
    ASSERT_TRUE(win::WritePrivateProfileString("S", "start", "1", "winamp.ini"));
    std::vector<pid_t> children;
    for (int p = 0; p < 4; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < 25; ++k) {
                std::string key = "k" + std::to_string(p) + "_" + std::to_string(k);
                // The write comes before "&& ok", so the remaining keys are still written after
                // one has failed.
                ok = win::WritePrivateProfileString("S", key.c_str(), "v", "winamp.ini") && ok;
            }
            // Leaves without returning into the test framework, which would otherwise carry on
            // with the tests and the cleanup in the child as well.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 25; ++k) {
            std::string key = "k" + std::to_string(p) + "_" + std::to_string(k);
            // All 4 times 25 keys must be there. If two writers both started from the same old
            // content, the later one would drop the other's key.
            EXPECT_EQ(Get("S", key.c_str()), "v") << key;
        }
    }
}

// A hung process holding the folder's lock must not hang this one's saves.
TEST_F(ProfileTest, ASaveGivesUpWhenAnotherProcessHoldsTheFolderLock) {
    // Runs with and without an existing file, as the lock is on the folder and must stop both an
    // update and a first save.
    for (bool fileExists : {true, false}) {
        fs::create_directories(folder_);
        fs::remove(folder_ / "winamp.ini");
        if (fileExists) WriteFile("[S]\nold=1\n");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
            // The byte is sent once the lock is held, so the parent's read below doubles as a wait
            // for that moment.
            if (fd >= 0 && flock(fd, LOCK_EX) == 0) (void)!write(ready[1], "x", 1);
            // Keeps the process, and with it the lock, until the parent kills it.
            pause();
            _exit(0);
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);

        ::testing::internal::CaptureStderr();
        // The child gives 1 for a save and 0 for a refusal, so giving up can be told from hanging.
        int saved = velotest::RunWithin(20, [] {
            return win::WritePrivateProfileString("S", "new", "1", "winamp.ini") ? 1 : 0;
        });
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, 0) << fileExists;  // -1 would be a hang
        EXPECT_EQ(said, " " + (folder_ / "winamp.ini").string() +
                            " Error,settings folder locked by another process\n");
        // The refused save left an existing file as it was and created none where there was none.
        EXPECT_EQ(ReadFile(), fileExists ? "[S]\nold=1\n" : "");

        kill(holder, SIGKILL);
        // The lock goes when the holder ends, so its end is awaited before the save that must
        // succeed.
        waitpid(holder, nullptr, 0);
        EXPECT_TRUE(win::WritePrivateProfileString("S", "new", "1", "winamp.ini"));
        EXPECT_EQ(Get("S", "new"), "1");
    }
}

TEST_F(ProfileTest, ASectionNameInTheLegacyCodePageIsTheSameSection) {
    std::string legacy = win::Utf8ToLegacy(kSection).value();
    // If both encodings gave the same bytes, the rest of the test would prove nothing.
    ASSERT_NE(legacy, kSection);
    WriteFile("[" + legacy + "]\nBEN=0\n[Other]\nx=1\n");
    EXPECT_EQ(Get(kSection, "BEN"), "0");
    ASSERT_TRUE(win::WritePrivateProfileString(kSection, "BEN", "1", "winamp.ini"));
    ASSERT_TRUE(win::WritePrivateProfileString(kSection, "AUTO_DOWN", "1", "winamp.ini"));
    // The header keeps its old bytes, and the new key goes into that section instead of a second
    // one with the UTF-8 name.
    EXPECT_EQ(ReadFile(), "[" + legacy + "]\nBEN=1\nAUTO_DOWN=1\n[Other]\nx=1\n");
}

// Runs fn in a child process that a hang kills; true when it returned in time.
bool FinishesInTime(const std::function<void()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        // The alarm signal ends a stuck child after ten seconds. waitpid then reports no normal
        // exit, and the result is false.
        alarm(10);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ProfileTest, SavesReplaceOnlyWritableRegularFilesAndReadOnlyThoseFiles) {
    // make puts something at the settings path, and stays is the file type that must still be
    // there after the refused save.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        fs::file_type stays;
    } cases[] = {
        {"character device",
         [](const fs::path& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         fs::file_type::character},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
         fs::file_type::fifo},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory},
        {"read-only file",
         [](const fs::path& p) {
             std::ofstream(p) << "[Velo 歌词同步显示]\nBEN=0\n";
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read);
         },
         fs::file_type::regular},
    };
    fs::create_directories(folder_);
    const fs::path ini = folder_ / "winamp.ini";
    for (const Case& c : cases) {
        fs::remove_all(ini);
        c.make(ini);
        // The read-only file is the one case with content to read. The others must read as
        // missing, which gives the "?" default.
        bool readOnly = c.stays == fs::file_type::regular;
        // In a child, because opening a fifo blocks when nobody has the other end open.
        EXPECT_TRUE(FinishesInTime([&] {
            std::string expect = readOnly ? "0" : "?";
            // The exit codes tell the failures apart: 2 for a wrong read, 3 for a save that was
            // accepted.
            if (Get(kSection, "BEN") != expect) _exit(2);
            if (win::WritePrivateProfileString(kSection, "BEN", "1", "winamp.ini")) _exit(3);
        })) << c.what;
        // A save that moved a new file into place would leave a regular file here.
        EXPECT_EQ(fs::symlink_status(ini).type(), c.stays) << c.what;
        if (readOnly) {
            EXPECT_EQ(ReadFile(), "[Velo 歌词同步显示]\nBEN=0\n");
        }
    }
}

// Sparse files: a settings file past 16 MiB is refused unread, as if missing.
TEST_F(ProfileTest, AFileLargerThan16MiBReadsAsMissing) {
    // The limit itself is still allowed: a file of exactly 16 MiB gives its "0", one of 1 GiB
    // gives the default.
    for (const auto& [size, expect] : {std::pair{off_t{16} << 20, "0"}, {off_t{1} << 30, "?"}}) {
        WriteFile("[Velo 歌词同步显示]\nBEN=0\n");
        // Extends the file with zeros that need no disk space. The section and key stay at its
        // start.
        ASSERT_EQ(truncate((folder_ / "winamp.ini").c_str(), size), 0);
        EXPECT_TRUE(FinishesInTime([&] {
            if (Get(kSection, "BEN") != expect) _exit(2);
        })) << size;
    }
}

// A file cut off anywhere (a crash while another program wrote it) reads what it still
// holds: a value cut short reads as far as it goes, a key without its "=" reads as
// missing. A write onto it keeps every line it had and puts its key on a line of its own.
TEST_F(ProfileTest, AFileCutOffAnywhereReadsWhatItHoldsAndTakesAWrite) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const std::string header = std::string("[") + kSection + "]";
    const std::string whole = header + "\nBEN=1\nGC_PATH1=000/music\n";
    // Tries each shorter length, from an empty file to one that lacks just its last line break.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string text = whole.substr(0, cut);
        WriteFile(text);
        // Read before the write, so that the same two reads afterwards show whether it changed an
        // old value.
        const std::string ben = Get(kSection, "BEN");
        const std::string path = Get(kSection, "GC_PATH1");
        // Cut after "BEN=1" the value is whole, after "BEN=" it is empty, and after "BEN" or
        // earlier the key is missing.
        const std::string expectBen = text.find("BEN=1") != std::string::npos  ? "1"
                                      : text.find("BEN=") != std::string::npos ? ""
                                                                               : "?";
        EXPECT_EQ(ben, expectBen) << cut;
        EXPECT_TRUE(path == "?" || std::string("000/music").starts_with(path))
            << cut << ": " << path;

        ASSERT_TRUE(win::WritePrivateProfileString(kSection, "NEW", "x", "winamp.ini")) << cut;
        EXPECT_EQ(Get(kSection, "NEW"), "x") << cut;
        EXPECT_EQ(Get(kSection, "BEN"), ben) << cut;
        EXPECT_EQ(Get(kSection, "GC_PATH1"), path) << cut;
        // The old lines in their order, with the new key's line and at most its header added.
        std::vector<std::string> added;
        const std::vector<std::string> before = lines(text);
        size_t next = 0;
        // Walks the new file beside the old lines: a line equal to the next old one moves on, and
        // any other counts as added. Reaching the end of the old lines proves that none was lost
        // or moved.
        for (const std::string& line : lines(ReadFile())) {
            if (next < before.size() && line == before[next]) {
                ++next;
            } else {
                added.push_back(line);
            }
        }
        EXPECT_EQ(next, before.size()) << cut << ": " << ReadFile();
        // A header cut before its "]" still names the section.
        const bool ownSection = text.find(std::string("[") + kSection) != std::string::npos;
        // A cut inside the section name leaves a header that names something else, so the write
        // has to add the full header too.
        const std::vector<std::string> expectAdded =
            ownSection ? std::vector<std::string>{"NEW=x"}
                       : std::vector<std::string>{header, "NEW=x"};
        EXPECT_EQ(added, expectAdded) << cut << ": " << ReadFile();
    }
}

TEST_F(ProfileTest, SaveWritesThroughASymbolicLinkAndLeavesOtherHardLinksAsTheyWere) {
    fs::create_directories(folder_);
    const fs::path target = root_ / "real.ini";
    std::ofstream(target) << "[S]\nk=old\n";
    fs::create_symlink(target, folder_ / "winamp.ini");
    fs::create_hard_link(target, root_ / "other-name.ini");

    ASSERT_TRUE(win::WritePrivateProfileString("S", "k", "new", "winamp.ini"));
    // The link itself must survive: a save that replaced the path by name would put a plain file
    // in its place.
    EXPECT_TRUE(fs::is_symlink(folder_ / "winamp.ini"));
    EXPECT_EQ(ReadFile(), "[S]\nk=new\n");
    std::ifstream other(root_ / "other-name.ini");
    std::stringstream text;
    text << other.rdbuf();
    // The other name still shows the old content, so the save put a new file under the target's
    // name and did not write into the old one.
    EXPECT_EQ(text.str(), "[S]\nk=old\n");
}

TEST_F(ProfileTest, ProfileFileReadsItsOwnChangesAndSavesThemOntoTheFileAsItIsThen) {
    WriteFile("[S]\nkept=1\ngone=1\n[Dropped]\nx=1\n");
    win::ProfileFile file = win::ProfileFile::Open("winamp.ini");
    ASSERT_TRUE(file.Set("s", "k", "v"));
    ASSERT_TRUE(file.Delete("S", "GONE"));
    ASSERT_TRUE(file.Delete("dropped", nullptr));
    ASSERT_TRUE(file.Set("New", "n", " 7 "));
    EXPECT_FALSE(file.Set("S", "a=b", "1"));
    // Nothing is saved yet: these reads see the pending changes on top of what was opened.
    EXPECT_EQ(file.Get("S", "k", "?", 16), "v");
    EXPECT_EQ(file.Get("S", "gone", "?", 16), "?");
    // The value is stored with its blanks, as the saved file shows, but the number is read past
    // them.
    EXPECT_EQ(file.GetInt("new", "N", 0), 7u);

    // Another writer changes the file before the save: its key stays.
    ASSERT_TRUE(win::WritePrivateProfileString("S", "meanwhile", "2", "winamp.ini"));
    ASSERT_TRUE(file.Save());
    // The save applied its own changes to the file as it stood by then. That is why meanwhile,
    // written after Open, is kept and comes before k.
    EXPECT_EQ(ReadFile(), "[S]\nkept=1\nmeanwhile=2\nk=v\n[New]\nn= 7 \n");
    // Saved changes are not written again.
    WriteFile("[S]\nk=edited\n");
    // The first save used up the pending changes. Applying them again would overwrite the edit
    // with k=v.
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadFile(), "[S]\nk=edited\n");
}

TEST_F(ProfileTest, ASaveThatWouldWriteTheBytesTheFileHoldsLeavesItAlone) {
    // What counts is the bytes and not the value: "k = v" set to v still rewrites the line as
    // "k=v", while a key differing just in case, or deleting a missing key, changes nothing.
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
        const char* after;  // null: the file is not touched
    } cases[] = {
        {"[S]\nk=v\n", "S", "k", "v", nullptr},
        {"[S]\r\nk=v\r\n; note\r\n", "s", "K", "v", nullptr},
        {"[S]\nk=v\n", "S", "gone", nullptr, nullptr},
        {"[S]\nk = v\n", "S", "k", "v", "[S]\nk=v\n"},
        {"[S]\nk=v\n", "S", "k", "w", "[S]\nk=w\n"},
    };
    const std::string ini = (folder_ / "winamp.ini").string();
    for (const Case& c : cases) {
        WriteFile(c.file);
        struct stat before {};
        ASSERT_EQ(stat(ini.c_str(), &before), 0);
        EXPECT_TRUE(win::WritePrivateProfileString(c.section, c.key, c.value, "winamp.ini"));
        struct stat after {};
        ASSERT_EQ(stat(ini.c_str(), &after), 0);
        // A replaced file would have another inode number, and one rewritten in place a newer
        // modification time, so comparing both catches either way of saving.
        bool untouched = after.st_ino == before.st_ino &&
                         after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                         after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
        EXPECT_EQ(untouched, c.after == nullptr) << c.file;
        EXPECT_EQ(ReadFile(), c.after ? c.after : c.file);
        fs::remove(ini);
    }
}

// Works on the environment without the fixture, so it sets each variable itself and puts HOME back
// at the end.
TEST(SettingsFolder, FallsBackFromVeloWindirToXdgConfigHomeToHome) {
    std::string saved = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("VELO_WINDIR");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(win::SettingsFolder(), "/cfg/velo");
    EXPECT_EQ(win::ProfileFilePath("winamp.ini"), "/cfg/velo/winamp.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(win::SettingsFolder(), "/home/u/.config/velo");
    setenv("VELO_WINDIR", "/w", 1);
    // This folder is used as it is, while the two fallbacks get a "velo" folder of their own below
    // them.
    EXPECT_EQ(win::SettingsFolder(), "/w");
    unsetenv("VELO_WINDIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
