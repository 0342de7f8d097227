/*
 * Builds zip packs in a temporary directory and checks what ListZipPack and ReadZipEntry make of
 * them. The fixture's helpers write a pack, collect its names and read one entry; some tests then
 * rewrite the pack's bytes to damage it or to falsify its headers. ReadZipEntry returns false when
 * no pack opens, yet true with an empty buffer when an entry is absent or refused, so the tests
 * tell these two outcomes apart.
 */
#include "engine/packs/zip_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/packs/pack_support.h"
#include "testing/temp_dir.h"
#include "tools/zip_writer.h"

namespace {

using packs::ListZipPack;
using packs::ReadZipEntry;

class ZipPack : public ::testing::Test {
  protected:
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't stand in a function that
    // returns a value.
    std::string Zip(const std::string& name, const std::vector<zipwrite::Entry>& entries) {
        std::string path = dir_.File(name);
        EXPECT_TRUE(zipwrite::Write(path, entries));
        return path;
    }
    static std::vector<std::string> Names(const std::string& path) {
        std::vector<std::string> names;
        ListZipPack(path, [&](std::string_view n) {
            // The view points into a buffer that the next entry overwrites, so the name is copied
            // here. Returning true keeps the walk going.
            names.emplace_back(n);
            return true;
        });
        return names;
    }
    static std::string Read(const std::string& path, const std::string& name) {
        ByteBuffer out;
        // True says no more than that the pack opened; a missing or refused entry shows as an
        // empty string.
        EXPECT_TRUE(ReadZipEntry(path, name, out));
        return std::string(out.Data(), static_cast<size_t>(out.Size()));
    }

    velotest::TempDir dir_;
};

TEST_F(ZipPack, ListsEntriesInArchiveOrderAndReadsOneIgnoringCase) {
    std::string pack = Zip("p.zip", {{"lyrics/", ""},
                                     {"a.lrc", "[00:01.00]a"},
                                     {"B.LRC", "[00:02.00]b", false},
                                     {"c.txt", "text"}});
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"lyrics/", "a.lrc", "B.LRC", "c.txt"}));
    EXPECT_EQ(Read(pack, "A.LRC"), "[00:01.00]a");
    EXPECT_EQ(Read(pack, "b.lrc"), "[00:02.00]b");
    EXPECT_EQ(Read(pack, "missing.lrc"), "");
}

// More than 65,535 entries: the 16-bit count of the end record says too few.
TEST_F(ZipPack, ListsEveryEntryOfAPackLargerThanA16BitCount) {
    std::vector<zipwrite::Entry> entries;
    for (int i = 0; i < 70000; ++i) entries.emplace_back(std::to_string(i) + ".lrc", "", false);
    std::string pack = Zip("big.zip", entries);
    std::vector<std::string> names = Names(pack);
    // Fatal, since back() on an empty list would be undefined.
    ASSERT_EQ(names.size(), entries.size());
    EXPECT_EQ(names.back(), "69999.lrc");
}

TEST_F(ZipPack, APathWithoutItsZipEndingOpensOnTheSecondTry) {
    std::string pack = Zip("songs.zip", {{"a.lrc", "[00:01.00]a"}});
    // Cuts the four characters of ".zip"; OpenZipPack tries "songs" first, then "songs.zip".
    std::string bare = pack.substr(0, pack.size() - 4);
    EXPECT_EQ(Names(bare), std::vector<std::string>{"a.lrc"});
    EXPECT_EQ(Read(bare, "a.lrc"), "[00:01.00]a");
    ByteBuffer out;
    EXPECT_FALSE(ReadZipEntry(dir_.File("none"), "a.lrc", out));
}

// Names that climb out of a folder are only names: read into memory, nothing written.
TEST_F(ZipPack, EntryNamesWithDotDotAndSeparatorsAreReadInMemoryOnly) {
    const std::vector<std::string> hostile{"../../escape.lrc", "/abs/root.lrc", "a\\..\\b.lrc"};
    std::vector<zipwrite::Entry> entries;
    // Each entry holds its own name, so reading a wrong one would show.
    for (const std::string& name : hostile) entries.emplace_back(name, "[00:01.00]" + name);
    // Two folders down, so that an entry written out beside the pack would land in dir_.
    std::filesystem::create_directories(dir_.File("a/b"));
    const std::string pack = Zip("a/b/hostile.zip", entries);
    EXPECT_EQ(Names(pack), hostile);
    for (const std::string& name : hostile) EXPECT_EQ(Read(pack, name), "[00:01.00]" + name);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
        files.push_back(entry.path().lexically_relative(dir_.path()).string());
    // The directory iterator promises no order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a", "a/b", "a/b/hostile.zip"}));
}

// A legacy name is decoded once where it enters, and found again by its decoded form.
TEST_F(ZipPack, AGbkNameIsListedAndReadAsUtf8) {
    std::string pack = Zip("g.zip", {{"\xB8\xE8\xB4\xCA.lrc", "[00:01.00]gbk"}});
    EXPECT_EQ(Names(pack), std::vector<std::string>{"歌词.lrc"});
    // The case-insensitive comparison runs on the decoded name, so ".LRC" still finds it.
    EXPECT_EQ(Read(pack, "歌词.LRC"), "[00:01.00]gbk");
}

TEST_F(ZipPack, DamagedPacksGiveNothingAndNeverCrash) {
    // Data that does not compress, so that a.lrc's bytes fill the first kilobytes.
    std::string noise(5000, '\0');
    // Repeatable noise: bits 13 to 20 of the product, so i = 1 gives 0xBB.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string good = Zip("good.zip", {{"a.lrc", noise}, {"b.lrc", "b"}});
    std::string bytes = velotest::ReadFile(good);
    // The end record sits at the end of the file, so half a pack has lost it.
    std::string truncated = dir_.Write("truncated.zip", bytes.substr(0, bytes.size() / 2));
    // Thirty bytes, enough for a 22-byte end record: the signature is found at 0, but the text
    // read as the directory's offset points past the end.
    std::string notZip = dir_.Write("text.zip", "PK\x05\x06 this is no archive at all");
    std::string empty = dir_.Write("empty.zip", "");
    // The directory survives but the data of a.lrc is overwritten.
    std::string corruptBytes = bytes;
    // The local header takes 30 bytes and the name 5, so byte 40 lies beyond both.
    for (size_t i = 40; i < 200; ++i) corruptBytes[i] = static_cast<char>(i * 7);
    std::string corrupt = dir_.Write("corrupt.zip", corruptBytes);

    for (const std::string& p : {truncated, notZip, empty}) {
        EXPECT_TRUE(Names(p).empty()) << p;
        ByteBuffer out;
        EXPECT_FALSE(ReadZipEntry(p, "a.lrc", out)) << p;
        EXPECT_EQ(out.Size(), 0) << p;
    }
    // The pack itself opens, so Read sees true; the failed unpacking or CRC check empties the
    // buffer.
    EXPECT_EQ(Read(corrupt, "a.lrc"), "");
    EXPECT_EQ(Read(corrupt, "b.lrc"), "b");
}

TEST_F(ZipPack, AnEntryLargerThanALyricOrEncryptedIsNotRead) {
    const std::string big(packs::kMaxEntryBytes + 1, '[');
    std::string pack = Zip("bomb.zip", {{"bomb.lrc", big},
                                        {"fits.lrc", std::string(packs::kMaxEntryBytes, 'x')},
                                        {"locked.lrc", "[00:01.00]secret", true, "pw"}});
    EXPECT_LT(std::filesystem::file_size(pack), 100'000u);
    EXPECT_EQ(Read(pack, "bomb.lrc"), "");
    // The limit is inclusive: exactly kMaxEntryBytes still passes.
    EXPECT_EQ(Read(pack, "fits.lrc").size(), packs::kMaxEntryBytes);
    EXPECT_EQ(Read(pack, "locked.lrc"), "");
}

// Headers that claim a small size must not let a large entry in, nor a cut one through.
TEST_F(ZipPack, AnEntryWhoseHeadersUnderstateItsSizeGivesNothing) {
    std::string pack =
        Zip("liar.zip", {{"liar.lrc", std::string(packs::kMaxEntryBytes + 10, 'x')}});
    std::string bytes = velotest::ReadFile(pack);
    // The uncompressed size: offset 22 of the local header, 24 of the directory record.
    size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    for (size_t at : {size_t{22}, central + 24}) {
        // Little-endian 100, written to both headers because minizip compares them on opening an
        // entry.
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(i == 0 ? 100 : 0);
    }
    std::string liar = dir_.Write("liar2.zip", bytes);
    // The claimed 100 bytes pass the size check, but the CRC of the cut data fails at the close,
    // which empties the buffer.
    EXPECT_EQ(Read(liar, "liar.lrc"), "");
}

}  // namespace
