/*
 * Checks loading, changing and saving the settings against a real winamp.ini in a temporary
 * folder. A typical test writes the file's text, loads it, changes something through the public
 * operations or the writable state, saves, and compares the state and the file. The state is one
 * object for the whole process and a load also keeps the file it read for later saves, so the
 * order of loads, saves and outside writes decides what is exercised.
 */
#include "engine/settings/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/settings/settings_state_internal.h"
#include "platform/win/message_box.h"
#include "platform/win/profile.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;
using List = std::vector<std::string>;

// The state outlives a test, so SetUp resets it and points VELO_WINDIR at this test's own folder.
// A file kept by an earlier test's load is passed over by SaveSettings once the path differs.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_WINDIR", dir_.path().c_str(), 1);
        settings::ResetState();
    }
    std::string Ini() const { return ReadFile(dir_.File("winamp.ini")); }
    void WriteIni(const std::string& body) { dir_.Write("winamp.ini", body); }

    velotest::TempDir dir_;
};

TEST_F(Settings, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
    LoadSettings();
    EXPECT_EQ(settings::State().enabled, 1);
    EXPECT_EQ(settings::State().autoDownload, 0);
    EXPECT_EQ(settings::State().fontFace, "华文中宋");
    EXPECT_EQ(settings::State().downloadDir, "./");
    EXPECT_EQ(settings::State().searchList, List{"000./"});
    EXPECT_EQ(Ini(), "");
}

TEST_F(Settings, SearchListIsRebuiltAndSavedWithConsecutiveNumbers) {
    // bEN is found although its case differs, the blanks around entry 2 are trimmed, and entry 3
    // is dropped because it is only the three-character kind with no path. GC_PATH9 lies beyond
    // the count of 4 and is not read.
    WriteIni(
        "; kept comment\n[Other]\nkey=value\n\n[Velo 歌词同步显示]\nbEN=0\nGC_PATH_NUM=4\n"
        "GC_PATH1=000D:\\lrc\nGC_PATH2=  z00D:\\p.zip  \nGC_PATH3=000\nGC_PATH4=r00/x.rar\n"
        "GC_PATH9=stale\n");
    LoadSettings();
    EXPECT_EQ(settings::State().enabled, 0);
    EXPECT_EQ(settings::State().searchList,
              (List{"000./", "000D:\\lrc", "z00D:\\p.zip", "r00/x.rar"}));

    ASSERT_TRUE(DeleteSearchEntry("z00D:\\p.zip"));
    EXPECT_FALSE(DeleteSearchEntry("z00D:\\p.zip"));
    SaveSettings();
    std::string ini = Ini();
    EXPECT_EQ(ini.find("; kept comment\n[Other]\nkey=value\n"), 0u) << ini;
    // An existing key keeps its own spelling.
    for (const char* line :
         {"bEN=0\n", "AUTO_DOWN=0\n", "GC_SHOWFONTFACE=华文中宋\n", "DOWNLOAD_PATH=./\n",
          "GC_PATH1=000D:\\lrc\n", "GC_PATH2=r00/x.rar\n", "GC_PATH_NUM=2\n", "GC_PATH9=stale\n"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << ini;
    }
    // The third key was an entry before; it is left but no longer counted.
    EXPECT_NE(ini.find("GC_PATH3=000\n"), std::string::npos) << ini;
}

TEST_F(Settings, NewDownloadFolderKeepsTheOldOneAsAnOrdinaryFolder) {
    LoadSettings();
    // The choice appends 000/music/dl behind 000./. The save skips the entry that equals the new
    // download folder and numbers 000./ as GC_PATH1; the load then puts the download folder first,
    // which is why the order below is reversed.
    ChooseDownloadFolder("/music/dl");
    SaveSettings();
    LoadSettings();
    EXPECT_EQ(settings::State().downloadDir, "/music/dl");
    EXPECT_EQ(settings::State().searchList, (List{"000/music/dl", "000./"}));
}

TEST_F(Settings, EmptyDownloadFolderIsSavedAsTheEngineFolder) {
    settings::Writable().downloadDir = "";
    SaveSettings();
    EXPECT_NE(Ini().find("DOWNLOAD_PATH=./\n"), std::string::npos);
    EXPECT_EQ(settings::State().downloadDir, "./");
}

TEST_F(Settings, LongFontFaceIsCutToItsFieldOnACharacterBoundary) {
    // Each of these characters takes three bytes in UTF-8, so an eleventh would end at byte 33.
    WriteIni("[Velo 歌词同步显示]\nGC_SHOWFONTFACE=一二三四五六七八九十一二三四五六七八\n");
    LoadSettings();
    EXPECT_EQ(settings::State().fontFace, "一二三四五六七八九十");  // 30 of at most 31 bytes
}

TEST_F(Settings, PacksAreAddedByTheirEndingOrRefusedWithAMessage) {
    std::vector<win::MessageBoxRequest> boxes;
    // Answers at once in place of a real box. It holds a reference to boxes, so the earlier
    // presenter has to be back before this test returns.
    auto previous = win::SetMessageBoxPresenter([&](const win::MessageBoxRequest& r) {
        boxes.push_back(r);
        return win::IDOK;
    });
    LoadSettings();
    EXPECT_TRUE(AddLyricPack(nullptr, "/p/x.EXE"));
    EXPECT_TRUE(AddLyricPack(nullptr, "/p/y.Zip"));
    EXPECT_TRUE(AddLyricPack(nullptr, "/p/z.rar"));
    EXPECT_FALSE(AddLyricPack(nullptr, "/p/x.7z"));
    AddLyricFolder("/lyrics");
    EXPECT_EQ(settings::State().searchList,
              (List{"000./", "r00/p/x.EXE", "z00/p/y.Zip", "r00/p/z.rar", "000/lyrics"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "请选择ZIP/RAR文件");
    EXPECT_EQ(boxes[0].caption, "提示");
    win::SetMessageBoxPresenter(previous);
}

TEST_F(Settings, PathsUpToTheSystemLimitSurviveALoadAndASave) {
    // A real folder far longer than the 200 characters of the original fields.
    std::filesystem::path deep = dir_.path();
    // With a PATH_MAX of 4096 the loop adds its last part to at most 3986 characters, giving 4087
    // with the separator; /p.zip brings that to 4093, still under the limit.
    const std::string part(100, 'd');
    while (deep.string().size() + part.size() + 8 < PATH_MAX - 1) deep /= part;
    std::filesystem::create_directories(deep);
    const std::string folder = deep.string();
    const std::string pack = "z00" + folder + "/p.zip";
    WriteIni("[Velo 歌词同步显示]\nDOWNLOAD_PATH=" + folder + "\nGC_PATH_NUM=1\nGC_PATH1=" + pack +
             "\n");
    LoadSettings();
    // Compared as truth values: a message with these paths would fill the screen.
    EXPECT_TRUE(settings::State().downloadDir == folder) << settings::State().downloadDir.size();
    EXPECT_TRUE((settings::State().searchList == List{"000" + folder, pack}));
    SaveSettings();
    std::string ini = Ini();
    EXPECT_NE(ini.find("\nDOWNLOAD_PATH=" + folder + "\n"), std::string::npos);
    EXPECT_NE(ini.find("\nGC_PATH1=" + pack + "\n"), std::string::npos);
}

TEST_F(Settings, ASaveAfterALoadThatChangesNothingNeitherLocksNorRewritesTheFile) {
    LoadSettings();
    SaveSettings();
    const std::string saved = Ini();
    const std::string ini = dir_.File("winamp.ini");
    // A file replaced by another shows a different inode, one rewritten in place normally a
    // different modification time, so comparing both covers either way of saving.
    auto identity = [&] {
        struct stat st {};
        EXPECT_EQ(stat(ini.c_str(), &st), 0);
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto before = identity();

    LoadSettings();
    // With the folder's lock held here, a save that took it would wait, fail and say so.
    int folder = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    // flock belongs to the open file description, so a second open of the folder in this same
    // process would still conflict with it. Closing the descriptor below releases it for the saves
    // that do write.
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    ::testing::internal::CaptureStderr();
    SaveSettings();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    close(folder);
    EXPECT_EQ(identity(), before);
    EXPECT_EQ(Ini(), saved);

    // Another writer's change is noticed without a new load, and this process's values
    // are written over it as before.
    ASSERT_TRUE(win::WritePrivateProfileString(kSettingsSection, "BEN", "0", kSettingsFile));
    SaveSettings();
    EXPECT_EQ(Ini(), saved);
    SaveSettings();
    // An edit in place keeps the inode; its size tells it apart.
    auto edited = [&](const char* value) {
        std::string text = saved;
        // The 12 characters replaced are AUTO_DOWN=0 and its line end; the added comment line
        // makes the file longer than the saved one.
        return text.replace(text.find("AUTO_DOWN=0\n"), 12,
                            std::string("AUTO_DOWN=") + value + "\n; edited in place\n");
    };
    WriteIni(edited("1"));
    SaveSettings();
    // The value returns to the 0 held in memory, while the other writer's comment line survives
    // because the save starts from the file as it now is.
    EXPECT_EQ(Ini(), edited("0"));
}

TEST_F(Settings, ConcurrentSavesOfTwoProcessesLeaveOneWholeList) {
    // Lists of different lengths: the shorter one is only whole if its count is honoured.
    auto listOf = [](char who, int count) {
        List list{"000./"};
        for (int i = 1; i <= count; ++i)
            list.push_back("000/" + std::string(1, who) + std::to_string(i));
        return list;
    };
    const List a = listOf('a', 30), b = listOf('b', 20);
    settings::Writable().searchList = a;
    // Puts a whole list on disk before the children start, so the first load below can't meet a
    // missing file.
    SaveSettings();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    std::vector<pid_t> children;
    for (const List* list : {&a, &b}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            settings::Writable().searchList = *list;
            while (std::chrono::steady_clock::now() < until) SaveSettings();
            // Ends the child here, without exit handlers or a return into the test runner, which
            // belong to the parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    // Whoever reads meanwhile sees one whole save, never one in the making.
    int mixed = 0;
    while (std::chrono::steady_clock::now() < until) {
        LoadSettings();
        if (settings::State().searchList != a && settings::State().searchList != b) ++mixed;
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(mixed, 0);
    LoadSettings();
    EXPECT_TRUE(settings::State().searchList == a || settings::State().searchList == b) << Ini();
}

}  // namespace

TEST_F(Settings, OnlineSourcesAreReadWithUsablePortsAndSavedWithTheOthers) {
    LoadSettings();
    EXPECT_EQ(settings::State().xmlHost, "");
    EXPECT_EQ(settings::State().xmlPort, 1212);
    EXPECT_EQ(settings::State().queryPort, 80);
    EXPECT_EQ(settings::State().lrclibUrl, "https://lrclib.net");

    // Blanks around the host are trimmed and 70000 falls back to 1212. The address key is present
    // but empty, which differs from a missing key: only the latter gives the default.
    WriteIni(
        "[Velo 歌词同步显示]\nLRC_XML_HOST= 127.0.0.1 \nLRC_XML_PORT=70000\n"
        "LRC_QUERY_HOST=q.example\nLRC_QUERY_PORT=8080\nLRC_REGCODE=abc\nLRC_LRCLIB_URL=\n");
    LoadSettings();
    const SettingsState& s = settings::State();
    EXPECT_EQ(s.xmlHost, "127.0.0.1");
    EXPECT_EQ(s.xmlPort, 1212);  // no port above 65535
    EXPECT_EQ(s.queryHost, "q.example");
    EXPECT_EQ(s.queryPort, 8080);
    EXPECT_EQ(s.regCode, "abc");
    EXPECT_EQ(s.lrclibUrl, "");  // switched off stays off

    SaveSettings();
    // Clears the values from memory, so that the checks below can only pass on what the file
    // holds.
    settings::ResetState();
    LoadSettings();
    EXPECT_EQ(settings::State().queryHost, "q.example");
    EXPECT_EQ(settings::State().queryPort, 8080);
    EXPECT_EQ(settings::State().lrclibUrl, "");
    EXPECT_NE(Ini().find("LRC_XML_PORT=1212\n"), std::string::npos) << Ini();
}
