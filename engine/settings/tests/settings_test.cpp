#include "engine/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "platform/win/message_box.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;
using List = std::vector<std::string>;

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_WINDIR", dir_.path().c_str(), 1);
        EngineState& s = State();
        s.enabled = 1;
        s.autoDownload = 0;
        s.fontFace = "华文中宋";
        s.downloadDir = "./";
        s.searchList.clear();
    }
    std::string Ini() const { return ReadFile(dir_.File("winamp.ini")); }
    void WriteIni(const std::string& body) { dir_.Write("winamp.ini", body); }

    velotest::TempDir dir_;
};

TEST_F(Settings, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
    LoadSettings();
    EXPECT_EQ(State().enabled, 1);
    EXPECT_EQ(State().autoDownload, 0);
    EXPECT_EQ(State().fontFace, "华文中宋");
    EXPECT_EQ(State().downloadDir, "./");
    EXPECT_EQ(State().searchList, List{"000./"});
    EXPECT_EQ(Ini(), "");
}

TEST_F(Settings, SearchListIsRebuiltAndSavedWithConsecutiveNumbers) {
    WriteIni(
        "; kept comment\n[Other]\nkey=value\n\n[Velo 歌词同步显示]\nbEN=0\nGC_PATH_NUM=4\n"
        "GC_PATH1=000D:\\lrc\nGC_PATH2=  z00D:\\p.zip  \nGC_PATH3=000\nGC_PATH4=r00/x.rar\n"
        "GC_PATH9=stale\n");
    LoadSettings();
    EXPECT_EQ(State().enabled, 0);
    EXPECT_EQ(State().searchList, (List{"000./", "000D:\\lrc", "z00D:\\p.zip", "r00/x.rar"}));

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
    ChooseDownloadFolder("/music/dl");
    SaveSettings();
    LoadSettings();
    EXPECT_EQ(State().downloadDir, "/music/dl");
    EXPECT_EQ(State().searchList, (List{"000/music/dl", "000./"}));
}

TEST_F(Settings, EmptyDownloadFolderIsSavedAsTheEngineFolder) {
    State().downloadDir = "";
    SaveSettings();
    EXPECT_NE(Ini().find("DOWNLOAD_PATH=./\n"), std::string::npos);
    EXPECT_EQ(State().downloadDir, "./");
}

TEST_F(Settings, LongFontFaceIsCutToItsFieldOnACharacterBoundary) {
    WriteIni("[Velo 歌词同步显示]\nGC_SHOWFONTFACE=一二三四五六七八九十一二三四五六七八\n");
    LoadSettings();
    EXPECT_EQ(State().fontFace, "一二三四五六七八九十");  // 30 of at most 31 bytes
}

TEST_F(Settings, PacksAreAddedByTheirEndingOrRefusedWithAMessage) {
    std::vector<win::MessageBoxRequest> boxes;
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
    EXPECT_EQ(State().searchList,
              (List{"000./", "r00/p/x.EXE", "z00/p/y.Zip", "r00/p/z.rar", "000/lyrics"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "请选择ZIP/RAR文件");
    EXPECT_EQ(boxes[0].caption, "提示");
    win::SetMessageBoxPresenter(previous);
}

}  // namespace
