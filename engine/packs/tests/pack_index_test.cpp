#include "engine/packs/pack_index.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "tag/tag_record.h"
#include "testing/temp_dir.h"
#include "tools/rar_writer.h"
#include "tools/zip_writer.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TagRecord Record(const std::string& title, const std::string& artist) {
    TagRecord r = BlankTagRecord();
    SetTagFieldNulPadded(r, kTagTitle, title);
    SetTagFieldNulPadded(r, kTagArtist, artist);
    return r;
}

Pairs AsPairs(const CandidateList& list) {
    Pairs pairs;
    for (size_t i = 0; i + 1 < list.size(); i += 2) pairs.emplace_back(list[i], list[i + 1]);
    return pairs;
}

class PackIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings::ResetState();
        packs::ResetIndex();
    }
    std::string Zip(const std::string& name, const std::vector<std::string>& entries) {
        std::vector<zipwrite::Entry> zipEntries;
        for (const std::string& e : entries) zipEntries.emplace_back(e, "[00:01.00]" + e);
        std::string path = dir_.File(name);
        EXPECT_TRUE(zipwrite::Write(path, zipEntries));
        return path;
    }
    static Pairs Index() {
        Pairs pairs;
        VisitPackIndex([&](const std::string& source, std::string_view name) {
            pairs.emplace_back(source, std::string(name));
        });
        return pairs;
    }
    static Pairs Search(const std::string& title, const std::string& artist) {
        CandidateList found;
        TagRecord r = Record(title, artist);
        int n = SearchPackIndex(r.data(), found);
        EXPECT_EQ(static_cast<size_t>(n) * 2, found.size());
        return AsPairs(found);
    }

    velotest::TempDir dir_;
};

TEST_F(PackIndexTest, KeepsLyricEntriesOfEveryPackInSearchListAndArchiveOrder) {
    std::string zip = Zip("p.zip", {"lyrics/", "a.lrc", "B.LRC", "c.txt"});
    std::string rar = dir_.File("r.rar");
    ASSERT_FALSE(rarwrite::Write(rar, {{"x.lrc", "[00:01.00]x"}, {"y.txt", "y"}}, {}).empty());
    StartPackIndexBuild({"z00" + zip, "000/some/folder", "r00" + rar, "z00" + dir_.File("no.zip")});
    EXPECT_EQ(Index(),
              (Pairs{{"z00" + zip, "a.lrc"}, {"z00" + zip, "B.LRC"}, {"r00" + rar, "x.lrc"}}));
    EXPECT_TRUE(packs::IndexReady());
}

TEST_F(PackIndexTest, FindsTitleAndArtistAsThePatternsSay) {
    std::string zip =
        Zip("p.zip", {"Beatles - Yesterday.lrc", "Yesterday.lrc", "Other - Yesterday.lrc",
                      "01 - Yesterday x.lrc", "abc - Help.lrc", "Help!.lrc", "Beatles - 1984.lrc"});
    const std::string z = "z00" + zip;
    StartPackIndexBuild({z});
    struct Case {
        const char* title;
        const char* artist;
        std::vector<const char*> expect;
    };
    const Case cases[] = {
        // The track number goes; the artist picks among the title's entries.
        {"01_Yesterday", "Beatles", {"Beatles - Yesterday.lrc"}},
        // No artist matches: only names without a hyphen.
        {"Yesterday  ", "Nobody", {"Yesterday.lrc"}},
        // Only the leading 01 goes; the rest of the title stays in the pattern.
        {"01 - Yesterday", "Nobody", {}},
        {"01 - Yesterday", "01", {"01 - Yesterday x.lrc"}},
        // An empty artist matches every title match.
        {"Yesterday",
         "",
         {"Beatles - Yesterday.lrc", "Yesterday.lrc", "Other - Yesterday.lrc",
          "01 - Yesterday x.lrc"}},
        // Wildcard characters in a title keep their meaning.
        {"H?lp", "abc", {"abc - Help.lrc"}},
        {"Help%", "zzz", {"Help!.lrc"}},
        {"123", "Beatles", {}},
        // A title that is a number is no track number.
        {"1984", "Beatles", {"Beatles - 1984.lrc"}},
        {"", "Beatles", {}},
    };
    for (const Case& c : cases) {
        Pairs expect;
        for (const char* name : c.expect) expect.emplace_back(z, name);
        EXPECT_EQ(Search(c.title, c.artist), expect) << c.title << " / " << c.artist;
    }
}

// The search waits for the index of the latest build, even when a build was abandoned
// for it, and never sees the old index or a part of the new one.
TEST_F(PackIndexTest, ASearchStartedDuringARebuildSeesOnlyTheCompleteNewIndex) {
    std::string oldPack = Zip("old.zip", {"Beatles - Yesterday.lrc"});
    std::vector<std::string> many;
    for (int i = 0; i < 20000; ++i) many.push_back("song " + std::to_string(i) + ".lrc");
    std::string bigPack = Zip("big.zip", many);
    std::string newPack = Zip("new.zip", {"x.lrc", "Beatles - Yesterday.lrc"});

    StartPackIndexBuild({"z00" + oldPack});
    ASSERT_EQ(Search("Yesterday", "Beatles").size(), 1u);
    for (int round = 0; round < 3; ++round) {
        StartPackIndexBuild({"z00" + bigPack});
        StartPackIndexBuild({"z00" + bigPack, "z00" + newPack});
        Pairs found = Search("Yesterday", "Beatles");
        EXPECT_EQ(found, (Pairs{{"z00" + newPack, "Beatles - Yesterday.lrc"}}));
        EXPECT_EQ(Index().size(), many.size() + 2);
    }
    // A reader on another thread while builds come and go.
    std::thread reader([&] {
        for (int i = 0; i < 20; ++i) {
            size_t n = Index().size();
            EXPECT_TRUE(n == many.size() + 2 || n == 2) << n;
        }
    });
    for (int i = 0; i < 20; ++i) {
        StartPackIndexBuild(i % 2 ? std::vector<std::string>{"z00" + newPack}
                                  : std::vector<std::string>{"z00" + bigPack, "z00" + newPack});
    }
    reader.join();
}

// The list is taken when the build starts: the settings may change under a running build.
TEST_F(PackIndexTest, BuildsFromThePacksOfTheSettingsAsTheyWereAtItsStart) {
    std::string a = Zip("a.zip", {"a.lrc"});
    std::string b = Zip("b.rar.zip", {"b.lrc"});
    AddLyricFolder("/nowhere");
    ASSERT_TRUE(AddLyricPack(nullptr, a));
    StartPackIndexBuild();
    ASSERT_TRUE(AddLyricPack(nullptr, b));
    ASSERT_TRUE(DeleteSearchEntry("z00" + a));
    EXPECT_EQ(Index(), (Pairs{{"z00" + a, "a.lrc"}}));
    StartPackIndexBuild();
    EXPECT_EQ(Index(), (Pairs{{"z00" + b, "b.lrc"}}));
}

}  // namespace
