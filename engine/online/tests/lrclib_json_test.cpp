// Reading LRCLIB's answers, hostile ones included: nothing malformed may get through
// or throw.
#include "engine/online/lrclib_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds literal JSON text to ReadLrclibSearch and ReadLrclibRecord and checks which fields come
// out, what stands for a missing value and when an answer is refused as a whole. Refusal shows as
// an empty list from the search reader and as a result that tests false from the record reader.
// The cases share kRecord, a complete record that they wrap in brackets, extend or cut short, so
// changing a field here changes expectations further down. The last test fills an LrclibEntry by
// hand and checks the line DescribeLrclibEntry makes of it.
const std::string kRecord =
    R"({"id":7,"trackName":"Song","artistName":"Alpha","albumName":"Best","duration":215.4,)"
    R"("instrumental":false,"plainLyrics":"first","syncedLyrics":"[00:01.00]first"})";

// Four array elements give two records: the number and the string between the objects neither end
// the reading nor leave empty entries behind.
TEST(LrclibJson, SearchAnswerGivesItsRecordsInOrderWithTheirFields) {
    const auto records = ReadLrclibSearch(
        "[" + kRecord + R"(, 12, "x", {"id":8,"trackName":"Other","syncedLyrics":null}])");
    ASSERT_EQ(records.size(), 2u) << "elements that are not objects are passed over";
    EXPECT_EQ(records[0].id, 7);
    EXPECT_EQ(records[0].title, "Song");
    EXPECT_EQ(records[0].artist, "Alpha");
    EXPECT_EQ(records[0].album, "Best");
    EXPECT_DOUBLE_EQ(records[0].duration, 215.4);
    EXPECT_EQ(records[0].synced, "[00:01.00]first");
    EXPECT_EQ(records[1].id, 8);
    EXPECT_EQ(records[1].synced, "");
    EXPECT_EQ(records[1].artist, "");
}

// Absent reads as id -1, duration 0 and empty text. A value of the wrong type costs that field
// alone, and the record is still returned. The id must be a non-negative whole number that fits
// int64_t, so 7.5, -3 and 18446744073709551615 (2^64 - 1) all become -1.
TEST(LrclibJson, FieldsOfTheWrongTypeReadAsAbsent) {
    struct Case {
        const char* fields;
        int64_t id;
        double duration;
        const char* title;
        const char* synced;
    } cases[] = {
        {R"("id":"7","duration":"3:35")", -1, 0, "", ""},
        {R"("id":-3,"duration":true)", -1, 0, "", ""},
        {R"("id":7.5,"duration":null)", -1, 0, "", ""},
        {R"("id":18446744073709551615)", -1, 0, "", ""},
        {R"("id":9,"duration":200)", 9, 200, "", ""},
        {R"("trackName":5,"artistName":["Alpha"],"albumName":{"n":"Best"})", -1, 0, "", ""},
        {R"("syncedLyrics":{"text":"[00:01.00]x"})", -1, 0, "", ""},
        {R"("syncedLyrics":["[00:01.00]x"])", -1, 0, "", ""},
        // The last of two values counts, as a JSON object keeps only one.
        {R"("syncedLyrics":"[00:01.00]x","syncedLyrics":null)", -1, 0, "", ""},
        {R"("syncedLyrics":null,"syncedLyrics":"[00:01.00]x")", -1, 0, "", "[00:01.00]x"},
        // Fields of nested objects are not the record's.
        {R"("extra":{"trackName":"Inner","id":3},"trackName":"Outer")", -1, 0, "Outer", ""},
    };
    for (const Case& c : cases) {
        // The row's fields are put between braces here, so a row holds bare members without the
        // outer object.
        const auto record = ReadLrclibRecord(std::string("{") + c.fields + "}");
        ASSERT_TRUE(record) << c.fields;
        EXPECT_EQ(record->id, c.id) << c.fields;
        EXPECT_EQ(record->duration, c.duration) << c.fields;
        EXPECT_EQ(record->title, c.title) << c.fields;
        // Artist and album have no column in the table and must be empty for every row, so a row
        // with a valid artistName or albumName would fail here.
        EXPECT_EQ(record->artist, "") << c.fields;
        EXPECT_EQ(record->album, "") << c.fields;
        EXPECT_EQ(record->synced, c.synced) << c.fields;
    }
}

// Reading is all or nothing: a whole record ahead of the damage is not salvaged, as the truncated
// and trailing-text cases show.
TEST(LrclibJson, MalformedAnswersGiveNothing) {
    // The brackets balance, so depth is the reason for refusal. A parser recursing 100000 levels
    // could exhaust the stack, which would crash the test program instead of failing one check.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepInRecord = R"([{"id":1,"syncedLyrics":"[00:01.00]x","more":)" +
                                     std::string(100, '[') + std::string(100, ']') + "}]";
    const std::string cases[] = {
        "",
        "null",
        "[",
        "[" + kRecord,                                // truncated after a whole record
        "[" + kRecord.substr(0, kRecord.size() / 2),  // truncated inside one
        "[" + kRecord + "] trailing",
        "[" + kRecord + "][]",
        R"([{"id":1,"syncedLyrics":"[00:01.00]\xff\xfe"}])",  // not UTF-8
        R"([{"id":1,"duration":1e999}])",                     // a number out of range
        R"([{"id":1,"syncedLyrics":"\ud800"}])",              // a lone surrogate
        deep,
        deepInRecord,
    };
    for (const std::string& text : cases) {
        // The message is cut to 80 characters because the deepest case is 200000 characters long.
        EXPECT_TRUE(ReadLrclibSearch(text).empty()) << text.substr(0, 80);
        EXPECT_FALSE(ReadLrclibRecord(text)) << text.substr(0, 80);
    }
}

TEST(LrclibJson, AnswersOfTheOtherShapeHoldNoRecord) {
    // A search's array is not a record, and an error object is not a search's records.
    EXPECT_FALSE(ReadLrclibRecord("[" + kRecord + "]"));
    EXPECT_TRUE(ReadLrclibSearch(kRecord).empty());
    // The record sits under a key of an object, and in the next check one array too deep. Records
    // count only as direct elements of the outermost array.
    EXPECT_TRUE(ReadLrclibSearch(R"({"code":404,"records":)" + kRecord + "}").empty());
    EXPECT_TRUE(ReadLrclibSearch("[[" + kRecord + "]]").empty());
    EXPECT_TRUE(ReadLrclibSearch("[]").empty());
    ASSERT_TRUE(ReadLrclibRecord(kRecord));
    EXPECT_EQ(ReadLrclibRecord(kRecord)->id, 7);
}

TEST(LrclibJson, ALongLyricIsReadWhole) {
    // 3 << 20 is 3145728 bytes. Sizes are compared below instead of texts, so a failure doesn't
    // print megabytes.
    const std::string lyric(3 << 20, 'x');
    const auto record = ReadLrclibRecord(R"({"id":1,"syncedLyrics":")" + lyric + "\"}");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->synced.size(), lyric.size());
}

TEST(LrclibJson, DescriptionShowsArtistTitleAlbumAndLength) {
    struct Case {
        const char* artist;
        const char* album;
        double duration;
        const char* expect;
    } cases[] = {
        {"Alpha", "Best", 215.4, "Alpha - Song (Best, 3:35)"},
        {"Alpha", "", 59.5, "Alpha - Song (, 1:00)"},
        {"", "", 4000, " - Song (, 66:40)"},
        {"", "", -1, " - Song (, 0:00)"},
        {"", "", 1e300, " - Song (, 0:00)"},
    };
    for (const Case& c : cases) {
        LrclibEntry entry;
        entry.artist = c.artist;
        entry.title = "Song";
        entry.album = c.album;
        entry.duration = c.duration;
        EXPECT_EQ(DescribeLrclibEntry(entry), c.expect);
    }
}

}  // namespace
