/*
 * Checks enhanced lyrics from parsing to display: word times taken out of the text, the share of a
 * line already sung, the pairing of lines with translations, and the offset written back to the
 * file. Cases parse LRC text into a fresh document and query it by line index, which counts lines
 * after sorting. The write-back test goes through the process-wide lyric state instead and resets
 * it first.
 */
#include "engine/lyric/karaoke.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/lyric/lrc_document.h"
#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state_internal.h"
#include "testing/temp_dir.h"

namespace {

using Words = std::vector<std::pair<int, int>>;  // (time, start)

// On the heap because a document takes about 86 KB: 256 lines of 208 bytes and 4096 words of 8.
std::unique_ptr<LrcDocument> Parse(const std::string& text) {
    auto doc = std::make_unique<LrcDocument>();
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    return doc;
}

// Follows the line's firstWord and wordCount into the shared table. The starts are byte offsets,
// not character counts.
Words WordsOf(const LrcDocument& doc, int line) {
    Words out;
    const LrcLine& l = doc.lines[line];
    for (int k = 0; k < l.wordCount; ++k)
        out.emplace_back(doc.words[l.firstWord + k].timeMs, doc.words[l.firstWord + k].start);
    return out;
}

// The first line of each lyric must be timed at 12 s, which the test body checks as a fixed value.
struct WordCase {
    const char* name;
    std::string lrc;
    std::string text;  // of the first line
    Words words;
};

class WordTimes : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordTimes, LeaveTheTextAndStandBesideIt) {
    const WordCase& c = GetParam();
    auto doc = Parse(c.lrc);
    ASSERT_GE(doc->lineCount, 1);
    EXPECT_EQ(doc->lines[0].timeMs, 12000);
    EXPECT_EQ(doc->lines[0].text, c.text);
    EXPECT_EQ(WordsOf(*doc, 0), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Lrc, WordTimes,
    ::testing::Values(WordCase{"WellFormed",
                               "[00:12.00]<00:12.00>Yes<00:12.40>ter<00:12.80>day",
                               "Yesterday",
                               {{12000, 0}, {12400, 3}, {12800, 6}}},
                      WordCase{"Missing", "[00:12.00]Yesterday", "Yesterday", {}},
                      WordCase{"TextBeforeTheFirstTagIsSungWithTheLine",
                               "[00:12.00]Yes<00:12.40>terday",
                               "Yesterday",
                               {{12000, 0}, {12400, 3}}},
                      WordCase{"OutOfOrderNeverGoesBack",
                               "[00:12.00]<00:12.00>a <00:13.00>b <00:12.50>c",
                               "a b c",
                               {{12000, 0}, {13000, 2}, {13000, 4}}},
                      WordCase{"ATagAtTheEndEndsTheLastWord",
                               "[00:12.00]<00:12.00>all<00:14.00>",
                               "all",
                               {{12000, 0}, {14000, 3}}},
                      WordCase{"BadTagsStayText",
                               "[00:12.00]a<b>c<00:1x.00>d<1:2.>e<:>f<00:12.50",
                               "a<b>c<00:1x.00>d<1:2.>e<:>f<00:12.50",
                               {}},
                      WordCase{"ABadTagBesideAGoodOne",
                               "[00:12.00]<00:12.00>x<y>z<00:13.00>w\r",
                               "x<y>zw",
                               {{12000, 0}, {13000, 5}}},
                      WordCase{"MultibyteWords",
                               "[00:12.00]<00:12.00>昨<00:12.50>日",
                               "昨日",
                               {{12000, 0}, {12500, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tags are timed for the first stamp. The copy at 40 s lies 28 s later, so its words move by
// as much: 12500 becomes 40500. Sorting puts "b" between the two copies, at index 1.
TEST(WordTimes, ALineRepeatedByTagsIsSungAtEachTime) {
    auto doc = Parse("[00:12.00][00:40.00]<00:12.00>la<00:12.50>la\n[00:20.00]b");
    ASSERT_EQ(doc->lineCount, 3);
    EXPECT_EQ(WordsOf(*doc, 0), (Words{{12000, 0}, {12500, 2}}));
    EXPECT_STREQ(doc->lines[2].text, "lala");
    EXPECT_EQ(WordsOf(*doc, 2), (Words{{40000, 0}, {40500, 2}}));
    EXPECT_EQ(WordsOf(*doc, 1), Words{});
}

// The text would be 190 bytes long. The word at 13 s starts at byte 170 and stays, though cut to
// ten letters; the one at 14 s would start at 190, past the cut, and is dropped.
TEST(WordTimes, TheTextCutAt180BytesKeepsOnlyItsWords) {
    const std::string lrc = "[00:12.00]<00:12.00>" + std::string(170, 'a') + "<00:13.00>" +
                            std::string(20, 'b') + "<00:14.00>cc";
    auto doc = Parse(lrc);
    EXPECT_EQ(std::string(doc->lines[0].text), std::string(170, 'a') + std::string(10, 'b'));
    EXPECT_EQ(WordsOf(*doc, 0), (Words{{12000, 0}, {13000, 170}}));
}

// 200 lines of 30 words ask for 6000 entries where the table holds 4096.
TEST(WordTimes, ALyricWithMoreWordsThanTheTableFillsItsLaterLinesWhole) {
    std::string lrc;
    for (int line = 0; line < 200; ++line) {
        lrc += "[00:" + std::to_string(10 + line % 40) + ".00]";
        for (int w = 0; w < 30; ++w) lrc += "<00:10.00>w";
        lrc += "\n";
    }
    auto doc = Parse(lrc);
    ASSERT_EQ(doc->lineCount, 200);
    EXPECT_LE(doc->wordCount, kLrcMaxWords);
    int whole = 0;
    for (int i = 0; i < doc->lineCount; ++i) {
        EXPECT_EQ(std::string(doc->lines[i].text), std::string(30, 'w'));
        // Despite its name, the counter takes the lines left without word times, which are then
        // sung as a whole.
        if (doc->lines[i].wordCount == 0) ++whole;
    }
    // 4096 / 30 gives 136 lines with words and 64 without. A line gets its words entirely or not
    // at all: handing the 16 spare entries to a 137th line would make this 63.
    EXPECT_EQ(whole, 200 - kLrcMaxWords / 30);
}

// A line's fill as the share of its text sung, in bytes.
struct FillCase {
    // The expected fill means that the bytes before from are sung, and of those between from and
    // to the share part.
    const char* name;
    std::string lrc;
    int offset;
    int positionMs;
    LineFill fill;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, FollowsThePosition) {
    const FillCase& c = GetParam();
    auto doc = Parse(c.lrc);
    // Set after parsing, because ParseLrc wipes the document together with its offset.
    doc->offsetMs = c.offset;
    const LineFill fill = FillAt(*doc, 0, c.positionMs);
    EXPECT_EQ(fill.from, c.fill.from);
    EXPECT_EQ(fill.to, c.fill.to);
    EXPECT_DOUBLE_EQ(fill.part, c.fill.part);
}

// The closing tag ends "day" at 13.2 s, so each of the three words lasts 400 ms.
const std::string kWorded =
    "[00:12.00]<00:12.00>Yes<00:12.40>ter<00:12.80>day<00:13.20>\n[00:20.00]x";
// Two lines share 10 s, so the first one's span has to skip its twin and run to 14 s.
const std::string kWhole = "[00:10.00]abcd\n[00:10.00]abcd translated\n[00:14.00]next";

// At 12500 the second word has run 100 of its 400 ms, a quarter; with offset -1000 the same point
// is reached at 11500. Past the end tag the range is empty at byte 9 and fully sung. A line
// without words fills over the time to the next later line: 1000 of 4000 ms gives 0.25. The last
// line has no such neighbour, and its 0.2 after 1000 ms means a fill time of 5000 ms.
INSTANTIATE_TEST_SUITE_P(
    Lrc, Fill,
    ::testing::Values(FillCase{"BeforeTheFirstWord", kWorded, 0, 11000, {0, 0, 0}},
                      FillCase{"HalfTheFirstWord", kWorded, 0, 12200, {0, 3, 0.5}},
                      FillCase{"AQuarterOfTheSecond", kWorded, 0, 12500, {3, 6, 0.25}},
                      FillCase{"TheOffsetShiftsWordsToo", kWorded, -1000, 11500, {3, 6, 0.25}},
                      FillCase{"AfterTheEndTag", kWorded, 0, 15000, {9, 9, 1}},
                      FillCase{"WholeLineToTheNextLaterLine", kWhole, 0, 11000, {0, 4, 0.25}},
                      FillCase{"WholeLineBeforeItsTime", kWhole, 0, 9000, {0, 4, 0}},
                      FillCase{
                          "TheLastLineOverItsFillTime", "[00:10.00]ab", 0, 11000, {0, 2, 0.2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The share is taken in bytes and then cut back to a character's start: 0.99 of 7 is 6.93, giving
// 6. In the range 3 to 6 half is byte 4.5, inside "日", so the result falls back to 3.
TEST(Fill, SungBytesNeverSplitACharacter) {
    const char* text = "昨日x";  // 3 + 3 + 1 bytes
    EXPECT_EQ(SungBytes(text, {0, 7, 0.0}), 0);
    EXPECT_EQ(SungBytes(text, {0, 7, 0.5}), 3);  // 3.5 bytes: one character
    EXPECT_EQ(SungBytes(text, {0, 7, 0.99}), 6);
    EXPECT_EQ(SungBytes(text, {3, 6, 0.5}), 3);
    EXPECT_EQ(SungBytes(text, {0, 7, 1.0}), 7);
    EXPECT_EQ(SungBytes(text, {7, 7, 1.0}), 7);
}

// An entry is a line index and the index of its translation, or -1 without one.
struct PairCase {
    const char* name;
    std::string lrc;
    std::vector<LyricEntry> entries;
};

class Translations : public ::testing::TestWithParam<PairCase> {};

TEST_P(Translations, PairTheSecondLineAtATime) {
    auto doc = Parse(GetParam().lrc);
    EXPECT_EQ(LyricEntries(*doc), GetParam().entries);
}

// Only a second line with the same time and a different text is paired. A third line at that time
// starts a row of its own, and equal texts stay separate rows.
INSTANTIATE_TEST_SUITE_P(
    Lrc, Translations,
    ::testing::Values(
        PairCase{"SameTimeDifferentText",
                 "[00:01.00]Hello\n[00:01.00]你好\n[00:02.00]x",
                 {{0, 1}, {2, -1}}},
        PairCase{"SameTimeSameTextStaysTwoRows", "[00:01.00]la\n[00:01.00]la", {{0, -1}, {1, -1}}},
        PairCase{"ThreeAtOneTimeTheThirdIsARow",
                 "[00:01.00]a\n[00:01.00]b\n[00:01.00]c\n[00:03.00]d",
                 {{0, 1}, {2, -1}, {3, -1}}},
        PairCase{"DifferentTimes", "[00:01.00]a\n[00:02.00]b", {{0, -1}, {1, -1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Translations, TheEntryOfATranslationIsItsOriginals) {
    auto doc = Parse("[00:01.00]Hello\n[00:01.00]你好\n[00:02.00]x");
    const auto entries = LyricEntries(*doc);
    // Both lines at 1 s lie before 1.5 s and the later index wins, so a view must map the line to
    // its entry to find the row.
    EXPECT_EQ(LineAt(*doc, 1500), 1);  // the translation is the line current at 1.5 s
    EXPECT_EQ(EntryOf(entries, 1), 0);
    EXPECT_EQ(EntryOf(entries, 0), 0);
    EXPECT_EQ(EntryOf(entries, 2), 1);
    // A line index that no entry holds gives -1.
    EXPECT_EQ(EntryOf(entries, 7), -1);
    // The translation's fill runs to the next later line, as its original's does.
    EXPECT_EQ(FillAt(*doc, 0, 1500), (LineFill{0, 5, 0.5}));
}

TEST(WordTimes, TheOffsetWriteBackKeepsTheFilesWordTags) {
    velotest::TempDir dir;
    // The state outlives each test, so what an earlier one left must go first.
    lyric::ResetState();
    std::string text = "[ti:x]\r\n[00:12.00]<00:12.00>Yes<00:12.40>ter<00:12.80>day\r\n";
    while (text.size() < 150) text += "[00:20.00]<00:20.00>more <00:20.50>words\r\n";
    const std::string path = dir.Write("song.lrc", text);
    // Loading a plain file also keeps its bytes and path, which the write-back needs.
    ASSERT_EQ(LoadCandidate({"000", path}, 0), 0);
    EXPECT_STREQ(lyric::State().doc.lines[0].text, "Yesterday");
    lyric::Writable().doc.offsetMs = 500;
    EXPECT_GT(WriteOffsetBack(), 0);
    // The file is rebuilt from the kept bytes, not from the parsed lines, so the title tag, word
    // tags and line ends come back unchanged.
    EXPECT_EQ(velotest::ReadFile(path), text + "\r\n[offset:500]");
}

}  // namespace
