/*
 * Writes RAR packs of format 4 and 5 into a temporary folder and checks what listing and reading
 * make of them, each test running once per version. Rar builds a pack, Names collects what
 * ListRarPack hands over, and Read returns an entry's bytes. The cases cover the choice of
 * entries, name decoding, names that point outside the pack, damage, the size cap and a missing
 * volume.
 */
#include "engine/packs/rar_pack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/packs/pack_support.h"
#include "platform/win/prompt_input.h"
#include "testing/pseudo_terminal.h"
#include "testing/temp_dir.h"
#include "testing/time_limit.h"
#include "tools/rar_writer.h"

namespace {

using packs::ListRarPack;
using packs::ReadRarEntry;
using rarwrite::Entry;

class RarPack : public ::testing::TestWithParam<int> {
  protected:
    std::string Rar(const std::string& name, const std::vector<Entry>& entries,
                    size_t volumeData = 0) {
        rarwrite::Options options;
        options.version = GetParam();
        options.volumeData = volumeData;
        std::vector<std::string> written = rarwrite::Write(dir_.File(name), entries, options);
        EXPECT_FALSE(written.empty());
        return written.empty() ? "" : written[0];
    }
    static std::vector<std::string> Names(const std::string& path) {
        std::vector<std::string> names;
        ListRarPack(path, [&](std::string_view n) {
            names.emplace_back(n);
            return true;
        });
        return names;
    }
    // Insists that the pack opens, so an empty result means the entry gave nothing; packs that
    // shouldn't open need ReadRarEntry directly.
    static std::string Read(const std::string& path, const std::string& name) {
        ByteBuffer out;
        EXPECT_TRUE(ReadRarEntry(path, name, out));
        return std::string(out.Data(), static_cast<size_t>(out.Size()));
    }

    velotest::TempDir dir_;
};

TEST_P(RarPack, ListsArchiveEntriesInOrderAndReadsOneIgnoringCase) {
    Entry folder{"lyrics", "", true};
    Entry hidden{"hidden.lrc", "[00:01.00]h"};
    hidden.attributes = 0x01;  // read-only, without the archive bit
    std::string pack = Rar("p.rar", {folder,
                                     {"a.lrc", "[00:01.00]a"},
                                     hidden,
                                     {"B.LRC", "[00:02.00]b"},
                                     {"sub/c.txt", "text"}});
    // Neither the folder nor hidden.lrc is expected; c.txt stays, since picking out lyric files is
    // left to keep, not to the RAR reader.
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"a.lrc", "B.LRC", "sub/c.txt"}));
    EXPECT_EQ(Read(pack, "A.lrc"), "[00:01.00]a");
    EXPECT_EQ(Read(pack, "b.lrc"), "[00:02.00]b");
    EXPECT_EQ(Read(pack, "hidden.lrc"), "");
    EXPECT_EQ(Read(pack, "none.lrc"), "");
}

TEST_P(RarPack, AGbkNameIsListedAndReadAsUtf8) {
    // The four bytes before the dot are 歌词 in GBK and no valid UTF-8, as 0xB8 can't begin a
    // character, so both listing and reading must decode them.
    std::string pack = Rar("g.rar", {{"\xB8\xE8\xB4\xCA.lrc", "[00:01.00]gbk"}});
    EXPECT_EQ(Names(pack), std::vector<std::string>{"歌词.lrc"});
    EXPECT_EQ(Read(pack, "歌词.LRC"), "[00:01.00]gbk");
}

// Entry names are only names: each is read into memory by its listed name, and nothing
// is written out, beside the pack or anywhere a name points.
TEST_P(RarPack, EntryNamesWithDotDotAndSeparatorsAreReadInMemoryOnly) {
    const std::vector<std::string> hostile{"../../escape.lrc", "/abs/root.lrc", "a\\..\\b.lrc"};
    std::vector<Entry> entries;
    // Each lyric carries the name as written, which ties the bytes read to entry i even where the
    // listed name differs.
    for (const std::string& name : hostile) entries.push_back({name, "[00:01.00]" + name});
    // Two folders down, so that an entry written out beside the pack would land in dir_.
    std::filesystem::create_directories(dir_.File("a/b"));
    const std::string pack = Rar("a/b/hostile.rar", entries);
    const std::vector<std::string> names = Names(pack);
    ASSERT_EQ(names.size(), hostile.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Read(pack, names[i]), "[00:01.00]" + hostile[i]) << names[i];
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
        files.push_back(entry.path().lexically_relative(dir_.path()).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a", "a/b", "a/b/hostile.rar"}));
    EXPECT_FALSE(std::filesystem::exists("/abs/root.lrc"));
}

TEST_P(RarPack, DamagedPacksGiveNothingAndABombIsNotReadWhole) {
    // The bomb is 4,194,305 bytes, one more than the cap, so it must be refused by its last byte
    // at the latest and the part already gathered thrown away.
    std::string pack = Rar("p.rar", {{"a.lrc", std::string(3000, 'a')},
                                     {"bomb.lrc", std::string(packs::kMaxEntryBytes + 1, 'x')}});
    EXPECT_EQ(Read(pack, "bomb.lrc"), "");
    std::string bytes = velotest::ReadFile(pack);
    // Cut at 2000 bytes, the pack still opens, but a.lrc can't be read to its end, and the result
    // must be empty rather than partly filled.
    std::string truncated = dir_.Write("t.rar", bytes.substr(0, 2000));
    std::string notRar = dir_.Write("n.rar", "Rar! but not really");
    ByteBuffer out;
    EXPECT_EQ(Read(truncated, "a.lrc"), "");
    EXPECT_FALSE(ReadRarEntry(notRar, "a.lrc", out));
    EXPECT_EQ(ListRarPack(notRar, [](std::string_view) { return true; }), -1);
    EXPECT_FALSE(ReadRarEntry(dir_.File("missing.rar"), "a.lrc", out));
}

// Without a person at a terminal nobody can name the missing volume: the read gives up
// at once instead of asking again and again.
TEST_P(RarPack, AMissingVolumeIsGivenUpWithoutATerminalOrWhileAViewOwnsIt) {
    std::string lyric = "[00:01.00]" + std::string(4000, 'v');
    // The lyric has 10 + 4000 = 4010 bytes, which at 1500 per volume fill three: 1500, 1500 and
    // 1010. Removing the second leaves a set that opens and then breaks off inside the entry.
    std::string first = Rar("set.rar", {{"split.lrc", lyric}}, 1500);
    std::string second = rarwrite::VolumeName(dir_.File("set.rar"), 1, 3);
    ASSERT_TRUE(std::filesystem::remove(second));
    // Gives 0 when the pack opened and the entry came back empty, 1 otherwise; the 2 further down
    // marks a terminal that couldn't be set up.
    auto readsNothing = [&] {
        ByteBuffer out;
        return ReadRarEntry(first, "split.lrc", out) && out.Size() == 0 ? 0 : 1;
    };
    // Standard input closed.
    EXPECT_EQ(velotest::RunWithin(5,
                                  [&] {
                                      close(STDIN_FILENO);
                                      return readsNothing();
                                  }),
              0);
    // A terminal, but the lyric view reads its keys.
    velotest::PseudoTerminal terminal;
    ASSERT_TRUE(terminal);
    EXPECT_EQ(velotest::RunWithin(5,
                                  [&] {
                                      int fd = open(terminal.path().c_str(), O_RDWR);
                                      // The terminal takes the place of standard input, so only
                                      // the mark set next can make the prompt give up.
                                      if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) return 2;
                                      win::SetStandardInputTaken(true);
                                      return readsNothing();
                                  }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Versions, RarPack, ::testing::Values(4, 5),
                         [](const auto& info) { return "Rar" + std::to_string(info.param); });

}  // namespace
