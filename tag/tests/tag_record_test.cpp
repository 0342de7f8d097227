// The ID3v1 record: found only where a whole "TAG" block ends the file, read and
// written without touching the song's own bytes, its fields cut and padded by rule.
#include "tag/tag_record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/win/codepage.h"
#include "testing/temp_dir.h"
#include "testing/time_limit.h"

namespace {

namespace fs = std::filesystem;
using velotest::ReadFile;

// The length is passed because a record may hold NUL bytes, at which a string built from the
// pointer alone would stop.
std::string Bytes(const TagRecord& record) {
    return std::string(record.data(), record.size());
}

// A record whose title is the given text, space-padded, the rest blank.
std::string RecordBytes(std::string_view title) {
    // The result is 128 bytes whatever the title's length, so tests can join several into a stack
    // with known offsets.
    TagRecord record = BlankTagRecord();
    SetTagFieldSpacePadded(record, kTagTitle, title);
    return Bytes(record);
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// No byte of it can match "TAG", so a count going backwards stops where the song begins. The
// length, 1000, is no multiple of 128, so blocks have to be measured from the end of the file and
// not from its start.
const std::string kAudio(1000, '\xFF');

class TagRecordFile : public ::testing::Test {
  protected:
    velotest::TempDir dir_;
};

TEST_F(TagRecordFile, ReadsOnlyWholeTagBlocksCountedFromTheEnd) {
    // k affects only the read; stack is what CountStackedRecords must return for the whole file.
    // In "record then audio" the block at k 2 is a record, yet stack is 0 because the last block
    // is not one. In "k huge" the distance back is 2147483647 * 128 = 274877906816, which needs 64
    // bits to be compared with the file size.
    struct Case {
        const char* name;
        std::string bytes;
        int k;
        const char* title;  // null: no record k
        int stack;
    } cases[] = {
        {"empty", "", 1, nullptr, 0},
        {"short", RecordBytes("A").substr(0, 127), 1, nullptr, 0},
        {"just a record", RecordBytes("A"), 1, "A", 1},
        {"just a record, k 2", RecordBytes("A"), 2, nullptr, 1},
        {"k 0", RecordBytes("A"), 0, nullptr, 1},
        {"k negative", RecordBytes("A"), -1, nullptr, 1},
        {"k huge", RecordBytes("A"), 2147483647, nullptr, 1},
        {"no marker", std::string(128, ' '), 1, nullptr, 0},
        {"marker cut", "TA" + std::string(126, ' '), 1, nullptr, 0},
        {"song with record", kAudio + RecordBytes("A"), 1, "A", 1},
        {"stack, last", kAudio + RecordBytes("B") + RecordBytes("A"), 1, "A", 2},
        {"stack, second", kAudio + RecordBytes("B") + RecordBytes("A"), 2, "B", 2},
        {"stack, beyond", kAudio + RecordBytes("B") + RecordBytes("A"), 3, nullptr, 2},
        {"record then audio", RecordBytes("A") + std::string(128, 'x'), 2, "A", 0},
        {"record one byte off", kAudio + RecordBytes("A") + "x", 1, nullptr, 0},
        {"stack broken by a gap", RecordBytes("C") + kAudio.substr(0, 128) + RecordBytes("A"), 3,
         "C", 1},
    };
    for (const Case& c : cases) {
        std::string path = dir_.Write("song.mp3", c.bytes);
        TagRecord record;
        // A fill that no record in the table contains makes any write to the buffer visible when
        // the read fails.
        record.fill('?');
        bool found = ReadTagRecord(path, c.k, record);
        EXPECT_EQ(found, c.title != nullptr) << c.name;
        if (found) {
            EXPECT_EQ(GetTagField(record, kTagTitle), c.title) << c.name;
        } else {
            // Holds even where 128 bytes were read and lacked the marker, since ReadTagRecord
            // fills a block of its own and copies it over only after that check.
            EXPECT_EQ(Bytes(record), std::string(128, '?')) << c.name << ": buffer untouched";
        }
        EXPECT_EQ(CountStackedRecords(path), c.stack) << c.name;
    }
}

// All four operations must refuse both paths. The folder exists and has a matching name, so only
// its file type can rule it out.
TEST_F(TagRecordFile, MissingFilesAndFoldersHaveNoRecord) {
    fs::create_directory(dir_.File("folder.mp3"));
    TagRecord record;
    for (const std::string& path : {dir_.File("missing.mp3"), dir_.File("folder.mp3")}) {
        EXPECT_FALSE(ReadTagRecord(path, 1, record)) << path;
        EXPECT_EQ(CountStackedRecords(path), 0) << path;
        EXPECT_FALSE(AppendBlankRecord(path)) << path;
        EXPECT_FALSE(WriteTagRecord(path, 1, BlankTagRecord())) << path;
    }
    // Appending is the operation that might create a file, so this runs after the loop has tried
    // it on the missing path.
    EXPECT_FALSE(fs::exists(dir_.File("missing.mp3"))) << "a song is never created";
}

// 5 << 30 is 5368709120, more than 32 bits can hold, so a size or offset narrowed on the way would
// put the record in the wrong place.
TEST_F(TagRecordFile, AHugeFileIsReadAtItsEnd) {
    std::string path = dir_.Write("huge.mp3", "");
    // Extending by truncate fills the file with zero bytes, so its last block has no marker and
    // the count starts at 0.
    ASSERT_EQ(truncate(path.c_str(), int64_t{5} << 30), 0);  // sparse
    EXPECT_EQ(CountStackedRecords(path), 0);
    ASSERT_TRUE(AppendBlankRecord(path));
    TagRecord record;
    ASSERT_TRUE(ReadTagRecord(path, 1, record));
    EXPECT_EQ(Bytes(record), Bytes(BlankTagRecord()));
    EXPECT_EQ(fs::file_size(path), (uint64_t{5} << 30) + 128);
}

// The bound limits counting, not reading. The file holds 1034 records, or 132352 bytes: k 1034
// starts at offset 0 and is found, while k 1035 would need 132480 bytes.
TEST_F(TagRecordFile, AStackOfNothingButRecordsIsCountedUpToTheBound) {
    std::string path = dir_.Write("tags.mp3", Repeat(RecordBytes("x"), kMaxStackedRecords + 10));
    EXPECT_EQ(CountStackedRecords(path), kMaxStackedRecords);
    TagRecord record;
    EXPECT_TRUE(ReadTagRecord(path, kMaxStackedRecords + 10, record));
    EXPECT_FALSE(ReadTagRecord(path, kMaxStackedRecords + 11, record));
}

TEST_F(TagRecordFile, AppendAddsExactlyOneBlankRecord) {
    // Three bytes put the first record at offset 3, which shows that appending neither aligns nor
    // pads the song.
    std::string path = dir_.Write("song.mp3", "abc");
    ASSERT_TRUE(AppendBlankRecord(path));
    EXPECT_EQ(ReadFile(path), "abc" + Bytes(BlankTagRecord()));
    EXPECT_EQ(CountStackedRecords(path), 1);
    // A second append stacks another record instead of noticing the first, giving 3 + 256 = 259
    // bytes.
    ASSERT_TRUE(AppendBlankRecord(path));
    EXPECT_EQ(fs::file_size(path), 3u + 256u);
    EXPECT_EQ(CountStackedRecords(path), 2);
}

TEST_F(TagRecordFile, AShortAppendLeavesTheSongAsItWas) {
    std::string path = dir_.Write("song.mp3", kAudio);
    // A file-size limit stands in for a full disk: the write stops after 64 bytes.
    int result = velotest::RunWithin(5, [&] {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return to AppendBlankRecord, whose handling is under test.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 1064 bytes, so a 128-byte write at offset 1000 can store only 64.
        // WriteBlock takes the short count as a failure, and the append cuts the file back to
        // 1000.
        rlimit limit{kAudio.size() + 64, kAudio.size() + 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        return AppendBlankRecord(path) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    // The return value alone would not show whether the 64 stored bytes were removed again.
    EXPECT_EQ(ReadFile(path), kAudio);
}

// The file is 1256 bytes long, so record 2 starts at 1256 - 256 = 1000, right behind the audio.
// Comparing the whole file shows that neither the audio nor record 1 behind it changed.
TEST_F(TagRecordFile, WriteReplacesOnlyTheChosenRecord) {
    std::string before = kAudio + RecordBytes("B") + RecordBytes("A");
    std::string path = dir_.Write("song.mp3", before);
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, "New");
    ASSERT_TRUE(WriteTagRecord(path, 2, record));
    std::string after = ReadFile(path);
    EXPECT_EQ(after, kAudio + Bytes(record) + RecordBytes("A"));
    TagRecord back;
    ASSERT_TRUE(ReadTagRecord(path, 2, back));
    EXPECT_EQ(GetTagField(back, kTagTitle), "New");
}

TEST_F(TagRecordFile, WriteNeverLandsOnSongData) {
    std::string readOnly = dir_.Write("ro.mp3", kAudio + RecordBytes("A"));
    // Root may open a file for writing whatever its permission bits say, so for this case to pass
    // as root the refusal can't be left to the system's own check.
    chmod(readOnly.c_str(), 0444);
    // Each case fails a different condition. "tiny.mp3" does begin with the marker but has 3
    // bytes, fewer than one block, and "bare.mp3" is long enough but has no marker.
    struct Case {
        const char* name;
        std::string path;
        int k;
    } cases[] = {
        {"no record", dir_.Write("bare.mp3", kAudio), 1},
        {"beyond the stack", dir_.Write("one.mp3", kAudio + RecordBytes("A")), 2},
        {"shorter than the block", dir_.Write("tiny.mp3", "TAG"), 1},
        {"k 0", dir_.Write("zero.mp3", kAudio + RecordBytes("A")), 0},
        {"read-only, even for root", readOnly, 1},
    };
    for (const Case& c : cases) {
        std::string before = ReadFile(c.path);
        EXPECT_FALSE(WriteTagRecord(c.path, c.k, BlankTagRecord())) << c.name;
        EXPECT_EQ(ReadFile(c.path), before) << c.name;
    }
    // Appending needs no record in the file, so the read-only rule is checked for it separately.
    EXPECT_FALSE(AppendBlankRecord(readOnly));
    EXPECT_EQ(fs::file_size(readOnly), kAudio.size() + 128);
}

TEST_F(TagRecordFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    std::string fifo = dir_.File("fifo.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // A plain open of a FIFO waits for the other end, so the calls run under a limit of five
    // seconds and a blocked one fails the test instead of stalling it.
    int result = velotest::RunWithin(5, [&] {
        TagRecord record;
        // One bit for each operation, so a failure names the culprits: 5 would mean that the read
        // and the append were accepted.
        int accepted = 0;
        if (ReadTagRecord(fifo, 1, record)) accepted |= 1;
        if (CountStackedRecords(fifo) != 0) accepted |= 2;
        if (AppendBlankRecord(fifo)) accepted |= 4;
        if (WriteTagRecord(fifo, 1, BlankTagRecord())) accepted |= 8;
        return accepted;
    });
    EXPECT_EQ(result, 0);
}

TEST(TagFields, BlankRecordIsMarkerSpacesAndGenre13WithEmptyFields) {
    TagRecord blank = BlankTagRecord();
    // 3 marker bytes, 124 spaces and the genre byte make 128. The genre value 13 is the character
    // "\r".
    EXPECT_EQ(Bytes(blank), "TAG" + std::string(124, ' ') + "\r");
    for (int field : {kTagTitle, kTagArtist, kTagAlbum, kTagYear, kTagComment}) {
        EXPECT_EQ(GetTagField(blank, field), "") << field;
    }
    // The marker is field 0 and is read through the same function as the text fields.
    EXPECT_EQ(GetTagField(blank, kTagMarker), "TAG");
}

// stored is given at the field's full width, padding included, while read is what GetTagField
// makes of it. For "never half a character" the text has 1 + 10 * 3 = 31 bytes; the tenth
// character would cross byte 30, so 28 bytes are kept and two NULs follow. The year has room for
// one such character and one space.
TEST(TagFields, PaddingAndCuttingFollowEachFieldsWidth) {
    const std::string zhou = "周";  // three bytes in UTF-8
    struct Case {
        const char* name;
        int field;
        std::string text;
        bool nulPadded;
        std::string stored;  // the field's bytes afterwards
        std::string read;
    } cases[] = {
        {"short, NUL", kTagTitle, "Abc", true, "Abc" + std::string(27, '\0'), "Abc"},
        {"short, spaces", kTagTitle, "Abc", false, "Abc" + std::string(27, ' '), "Abc"},
        {"full width", kTagArtist, std::string(30, 'x'), true, std::string(30, 'x'),
         std::string(30, 'x')},
        {"too long", kTagAlbum, std::string(31, 'y') + "z", false, std::string(30, 'y'),
         std::string(30, 'y')},
        {"year keeps 4 bytes", kTagYear, "20231", false, "2023", "2023"},
        {"stops at a NUL", kTagComment, std::string("ab\0cd", 5), false,
         "ab" + std::string(28, ' '), "ab"},
        {"trailing spaces dropped on read", kTagTitle, "a b  ", true,
         "a b  " + std::string(25, '\0'), "a b"},
        {"never half a character", kTagTitle, "a" + Repeat(zhou, 10), true,
         "a" + Repeat(zhou, 9) + std::string(2, '\0'), "a" + Repeat(zhou, 9)},
        {"year holds one character", kTagYear, zhou + zhou, false, zhou + " ", zhou},
    };
    // Written out rather than summed from kTagFieldWidths, so that a changed width is caught here
    // and not carried into the expected bytes.
    const int offsets[] = {0, 3, 33, 63, 93, 97, 127};
    for (const Case& c : cases) {
        TagRecord record = BlankTagRecord();
        if (c.nulPadded) {
            SetTagFieldNulPadded(record, c.field, c.text);
        } else {
            SetTagFieldSpacePadded(record, c.field, c.text);
        }
        // Starts from a whole blank record and swaps in one field, so a write that spills into a
        // neighbouring field fails as well.
        std::string expected = Bytes(BlankTagRecord());
        expected.replace(static_cast<size_t>(offsets[c.field]), c.stored.size(), c.stored);
        EXPECT_EQ(Bytes(record), expected) << c.name;
        EXPECT_EQ(GetTagField(record, c.field), c.read) << c.name;
    }
}

TEST(TagFields, IndicesOutsideTheTableDoNothing) {
    TagRecord record = BlankTagRecord();
    // -1 and 7 are the nearest indices outside the table, whose last field is 6.
    for (int field : {-1, 7, 1000}) {
        SetTagFieldNulPadded(record, field, "x");
        SetTagFieldSpacePadded(record, field, "x");
        EXPECT_EQ(GetTagField(record, field), "") << field;
    }
    EXPECT_EQ(Bytes(record), Bytes(BlankTagRecord()));
}

TEST(TagFields, LegacyBytesAreDecodedWhenRead) {
    const std::string gbkJay = "\xD6\xDC\xBD\xDC\xC2\xD7";  // 周杰伦 in GBK
    // Six bytes five times fill the title's 30 exactly, so reading has to stop at the field's
    // width and must not run on into the artist.
    const std::string gbkFull = Repeat(gbkJay, 5);          // 30 bytes, no NUL
    TagRecord record = BlankTagRecord();
    // The setters store these bytes unconverted, as an older file would hold them. The record has
    // no mark for its encoding, so the reader must tell from the bytes of each field.
    SetTagFieldSpacePadded(record, kTagArtist, gbkJay);
    SetTagFieldNulPadded(record, kTagTitle, gbkFull);
    // This field is UTF-8 beside two in GBK, so the choice can't be made once for the whole
    // record.
    SetTagFieldNulPadded(record, kTagAlbum, "周杰伦");
    EXPECT_EQ(GetTagField(record, kTagArtist), "周杰伦");
    EXPECT_EQ(GetTagField(record, kTagTitle), Repeat("周杰伦", 5));
    EXPECT_EQ(GetTagField(record, kTagAlbum), "周杰伦") << "UTF-8 stays as it is";
}

}  // namespace
