/*
 * Pins down how LRC text becomes a sorted document and how a play position picks a line from it.
 * Parse cases compare times, texts, offset and status after sorting. The sort tests run SortLines
 * against a plain exchange sort, byte for byte, because the order of lines with equal times counts
 * as behaviour. The remaining tests cover line picking at the strict boundary and at the ends of
 * the int range, and the view text built from full-length lines.
 */
#include "engine/lyric/lrc_document.h"
#include "engine/lyric/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

Lines LinesOf(const LrcDocument& doc) {
    Lines out;
    for (int i = 0; i < doc.lineCount; ++i)
        out.emplace_back(doc.lines[i].timeMs, doc.lines[i].text);
    return out;
}

// The expected lines stand in sorted order, not in the order of the text.
struct ParseCase {
    const char* name;
    std::string text;
    Lines lines;
    int offset;
};

class ParseLrcCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLrcCases, YieldsLinesAndOffset) {
    const ParseCase& c = GetParam();
    auto doc = std::make_unique<LrcDocument>();
    int n = ParseLrc(*doc, c.text.data(), static_cast<int>(c.text.size()));
    EXPECT_EQ(n, static_cast<int>(c.lines.size()));
    EXPECT_EQ(LinesOf(*doc), c.lines);
    EXPECT_EQ(doc->offsetMs, c.offset);
    // A document counts as loaded only with at least one timed line; an offset or info tags alone
    // don't suffice.
    EXPECT_EQ(doc->loaded, c.lines.empty() ? 0 : 1);
    if (c.lines.empty()) {
        EXPECT_EQ(doc->status, kLrcStatusFailed);
    }
}

// One byte more than a line's text may hold.
const std::string k181(181, 'x');

// Fraction digits weigh by place: ".5" is five hundredths or 50 ms, ".50" is 500 ms and ".123" is
// 123 ms. A signed fraction counts from the second, so "01.\t-1234" keeps -123 and gives 1000 -
// 123 = 877. 35791:23.646 is 2147483646, one below INT_MAX, while .648 would be one above and
// stops at the end. The offset is read only as a line's first tag. In the Latin-1 case the lone
// byte E9 turns into "?" without disturbing the lines around it.
INSTANTIATE_TEST_SUITE_P(
    Lrc, ParseLrcCases,
    ::testing::Values(
        ParseCase{"OffsetLine", "[offset:500]\n[00:01.00]a", {{1000, "a"}}, 500},
        ParseCase{"OffsetNotFirstTagIgnored", "[00:01.00][offset:500]", {{1000, ""}}, 0},
        ParseCase{"InfoTagsSkippedAndSorted",
                  "[ti:Song]\n[00:03.20]A\n[00:01.10]B\n",
                  {{1100, "B"}, {3200, "A"}},
                  0},
        ParseCase{"OnlyInfoTags", "[ar:x]\n[ti:y]\n", {}, 0},
        ParseCase{"EmptyTextAfterTag", "[00:10.00]", {{10000, ""}}, 0},
        ParseCase{"TwoTagsShareText",
                  "[00:12.00][01:15.30]Chorus",
                  {{12000, "Chorus"}, {75300, "Chorus"}},
                  0},
        ParseCase{"TextStartsAfterLastBracket", "[00:05.00]Hello [x]", {{5000, ""}}, 0},
        ParseCase{"FractionCountsHundredths",
                  "[01:02.5]a\n[01:02.50]b\n[01:02]c",
                  {{62000, "c"}, {62050, "a"}, {62500, "b"}},
                  0},
        // Current tools write milliseconds; digits past the third are finer and dropped.
        ParseCase{"ThreeFractionDigitsAreMilliseconds",
                  "[00:02.00]b\n[00:01.123]a\n[00:01.0456]c\n[00:01.99999999999999999999]d",
                  {{1045, "c"}, {1123, "a"}, {1999, "d"}, {2000, "b"}},
                  0},
        // Each field is read as "%d" reads it: blanks, then a sign, then digits.
        ParseCase{"FieldsTakeBlanksAndSigns",
                  "[00: 02. 5]a\n[00:01.\t-1234]b\n[00:01.+12]c\n[00:01\v.7]d",
                  {{877, "b"}, {1000, "d"}, {1120, "c"}, {2050, "a"}},
                  0},
        // Times past the int range stop at its ends instead of wrapping to the other end.
        ParseCase{
            "HugeTimesSaturate",
            "[999999999999999:00.00]x\n[00:01.00]y\n[0:-99999999999999999999.00]z\n"
            "[35791:23.648]max\n[35791:23.646]edge",
            {{INT_MIN, "z"}, {1000, "y"}, {INT_MAX - 1, "edge"}, {INT_MAX, "max"}, {INT_MAX, "x"}},
            0},
        ParseCase{
            "HugeOffsetSaturates", "[offset:-99999999999999]\n[00:01.00]a", {{1000, "a"}}, INT_MIN},
        ParseCase{
            "CarriageReturnCut", "[00:01.00]a\r\n[00:02.00]b\r", {{1000, "a"}, {2000, "b"}}, 0},
        ParseCase{"LinesNotOpeningWithBracketSkipped",
                  " [00:01.00]a\nplain\n\n[00:02.00]b",
                  {{2000, "b"}},
                  0},
        ParseCase{
            "NonTimeTagAfterTimeTagEndsLine", "[00:01.00][ar:x][00:02.00]t", {{1000, "t"}}, 0},
        ParseCase{"UnclosedTagEndsLine", "[00:01.00", {}, 0},
        ParseCase{"TextCutTo180Bytes", "[00:01.00]" + k181, {{1000, std::string(180, 'x')}}, 0},
        ParseCase{"NegativeOffset", "[offset:-250]\n[00:00.50]a", {{500, "a"}}, -250},
        ParseCase{
            "LaterOffsetWins", "[offset:100]\n[00:01.00]a\r\n[offset:700]", {{1000, "a"}}, 700},
        // A UTF-8 mark must not hide the first line's tags.
        ParseCase{"Utf8MarkSkipped", "\xEF\xBB\xBF[00:01.00]歌词", {{1000, "歌词"}}, 0},
        // Bytes that are not UTF-8 are read as GBK ("歌词" is B8 E8 B4 CA there).
        ParseCase{"GbkDecoded", "[00:02.00]\xB8\xE8\xB4\xCA\r\n", {{2000, "歌词"}}, 0},
        // One Latin-1 byte spoils only its own line; GBK lines still decode.
        ParseCase{"EachLineDecodedOnItsOwn",
                  "[00:01.00]清晨的河面\n[00:02.00]caf\xE9 au lait\r\n[00:03.00]\xB8\xE8\xB4\xCA",
                  {{1000, "清晨的河面"}, {2000, "caf? au lait"}, {3000, "歌词"}},
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseLrc, CutAt180BytesNeverSplitsACharacter) {
    // 59 ASCII bytes then three-byte characters: 180 falls inside the 41st character.
    std::string text = "[00:01.00]" + std::string(59, 'a');
    for (int i = 0; i < 50; ++i) text += "词";
    auto doc = std::make_unique<LrcDocument>();
    ASSERT_EQ(ParseLrc(*doc, text.data(), static_cast<int>(text.size())), 1);
    // 59 + 120 = 179 bytes: one byte stays free, since the next character would need three and end
    // at 182.
    EXPECT_EQ(std::string(doc->lines[0].text).size(), 59u + 40 * 3);
}

TEST(ParseLrc, MoreThanTheTableHoldsKeepsTheFirst256) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "[00:" + std::to_string(i % 60) + ".00]l\n";
    auto doc = std::make_unique<LrcDocument>();
    // The seconds repeat after 60 lines, so equal times don't merge. The table fills at 256 and
    // the last 44 lines are dropped.
    EXPECT_EQ(ParseLrc(*doc, text.data(), static_cast<int>(text.size())), kLrcMaxLines);
}

TEST(ParseLrc, FailedParseWipesThePreviousLyric) {
    auto doc = std::make_unique<LrcDocument>();
    std::string good = "[offset:40]\n[00:01.00]a";
    ParseLrc(*doc, good.data(), static_cast<int>(good.size()));
    ASSERT_EQ(doc->loaded, 1);
    // The text has no bracket, so nothing is timed; the zero offset below shows that the earlier
    // 40 was wiped too.
    EXPECT_EQ(ParseLrc(*doc, "nothing", 7), 0);
    EXPECT_EQ(doc->loaded, 0);
    EXPECT_EQ(doc->lineCount, 0);
    EXPECT_EQ(doc->offsetMs, 0);
    EXPECT_EQ(doc->status, kLrcStatusFailed);
}

// The first pass leaves the equal pair alone, then swaps "three" with "first", which lands behind
// "second". Nothing moves them back, because equal times don't swap.
TEST(SortLines, SwapWithSmallerTimeReordersEqualTimes) {
    auto doc = std::make_unique<LrcDocument>();
    std::string text = "[00:05.00]first\n[00:05.00]second\n[00:03.00]three";
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(LinesOf(*doc), (Lines{{3000, "three"}, {5000, "second"}, {5000, "first"}}));
}

// The sort as it was first written: every swap exchanges two whole records. Its order
// of equal times is the behaviour SortLines keeps.
void ReferenceExchangeSort(LrcDocument& doc) {
    // Each pass brings the smallest remaining time to position j. The strict comparison below
    // leaves equal times in place, and writing j + 1 on the left lets an empty document pass
    // through.
    for (int j = 0; j + 1 < doc.lineCount; ++j) {
        for (int k = j + 1; k < doc.lineCount; ++k) {
            if (doc.lines[k].timeMs < doc.lines[j].timeMs) std::swap(doc.lines[j], doc.lines[k]);
        }
    }
}

// Sorts a copy of doc both ways; the two must agree on every byte, including the
// bytes past each text's end, which travel with their record.
void ExpectSortedAsReference(const LrcDocument& doc) {
    // Both sorts work on copies, so the caller's document keeps its order and can be sorted again
    // afterwards.
    auto expected = std::make_unique<LrcDocument>(doc);
    auto actual = std::make_unique<LrcDocument>(doc);
    ReferenceExchangeSort(*expected);
    SortLines(*actual);
    EXPECT_EQ(LinesOf(*actual), LinesOf(*expected));
    // Comparing raw memory works because the records have no padding: 4 + 200 + 2 + 2 = 208 bytes.
    // It also covers the word indexes, the offset and the unused lines.
    EXPECT_EQ(std::memcmp(actual.get(), expected.get(), sizeof(LrcDocument)), 0);
}

// A text names its time and its place among equals, so "2b" came after "2a" in the input.
struct EqualTimesCase {
    const char* name;
    Lines in;
    std::vector<std::string> order;  // the texts after sorting
};

class SortLinesEqualTimes : public ::testing::TestWithParam<EqualTimesCase> {};

TEST_P(SortLinesEqualTimes, KeepTheExchangeSortsOrder) {
    const EqualTimesCase& c = GetParam();
    auto doc = std::make_unique<LrcDocument>();
    // The table is filled by hand because ParseLrc would already sort it.
    for (const auto& [time, text] : c.in) {
        LrcLine& line = doc->lines[doc->lineCount++];
        line.timeMs = time;
        std::snprintf(line.text, sizeof line.text, "%s", text.c_str());
    }
    ExpectSortedAsReference(*doc);
    SortLines(*doc);
    std::vector<std::string> order;
    for (const auto& line : LinesOf(*doc)) order.push_back(line.second);
    EXPECT_EQ(order, c.order);
}

// The orders follow from tracing the swaps. For 2a, 1a, 2b, 1b the first pass swaps 2a with 1a,
// and the second swaps 2a with 1b, leaving 1a, 1b, 2b, 2a. With a middle time the 3s are swapped
// twice, once past 1b and once past 2, and so end in their first order. In the run of 5s only 5a
// moves: it trades places with the 4 and goes last. A list that is all equal sees no swap at all.
INSTANTIATE_TEST_SUITE_P(
    Lrc, SortLinesEqualTimes,
    ::testing::Values(
        // A stable sort would give 1, 2a, 2b.
        EqualTimesCase{
            "SmallerLastSwapsPastEqualPair", {{2, "2a"}, {2, "2b"}, {1, "1"}}, {"1", "2b", "2a"}},
        EqualTimesCase{"EqualPairAfterInOrderStart",
                       {{1, "1"}, {3, "3a"}, {3, "3b"}, {2, "2"}},
                       {"1", "2", "3b", "3a"}},
        EqualTimesCase{"InterleavedPairs",
                       {{2, "2a"}, {1, "1a"}, {2, "2b"}, {1, "1b"}},
                       {"1a", "1b", "2b", "2a"}},
        EqualTimesCase{"InterleavedPairsAroundAMiddleTime",
                       {{3, "3a"}, {1, "1a"}, {3, "3b"}, {1, "1b"}, {2, "2"}},
                       {"1a", "1b", "2", "3a", "3b"}},
        EqualTimesCase{"EqualRunRotates",
                       {{5, "5a"}, {5, "5b"}, {5, "5c"}, {4, "4"}},
                       {"4", "5b", "5c", "5a"}},
        EqualTimesCase{"SmallerInsideEqualRun",
                       {{1, "1a"}, {1, "1b"}, {0, "0"}, {1, "1c"}},
                       {"0", "1b", "1a", "1c"}},
        EqualTimesCase{"AllEqualStayPut", {{7, "a"}, {7, "b"}, {7, "c"}}, {"a", "b", "c"}},
        EqualTimesCase{"EqualTimesAtTheIntEnds",
                       {{INT_MAX, "max1"}, {INT_MIN, "min1"}, {INT_MAX, "max2"}, {INT_MIN, "min2"}},
                       {"min1", "min2", "max2", "max1"}},
        EqualTimesCase{
            "AllTimesDifferent", {{3, "3"}, {1, "1"}, {2, "2"}, {0, "0"}}, {"0", "1", "2", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SortLines, GeneratedLyricsSortAsTheExchangeSortDoes) {
    // The fixed seed gives the same lyrics on each run, so a failing round can be repeated.
    std::mt19937 random(20);
    auto doc = std::make_unique<LrcDocument>();
    for (int round = 0; round < 4000; ++round) {
        // Mostly short lyrics with few distinct times, so equal times abound; now and
        // then a full table, or times that mostly differ.
        int count = round % 100 == 0 ? kLrcMaxLines : static_cast<int>(random() % 40);
        // Times usually come from 1 to 8 values, with a spread of 1 making them all equal; each
        // seventh round draws from a million.
        int spread = round % 7 == 0 ? 1'000'000 : 1 + static_cast<int>(random() % 8);
        // Lines past the count keep bytes of earlier rounds. That does no harm to the comparison,
        // as both copies start out with them.
        doc->lineCount = count;
        for (int i = 0; i < count; ++i) {
            doc->lines[i].timeMs = static_cast<int32_t>(random() % spread);
            // The whole record, not just its text, tells the lines apart.
            auto seed = random();
            // The pattern fills the field past any early zero, so a sort that moved texts only up
            // to their terminator would differ in the memory comparison.
            for (int b = 0; b < kLrcTextField; ++b)
                doc->lines[i].text[b] = static_cast<char>(seed + b * 7);
            // LinesOf reads the field as a string and needs a terminator inside it.
            doc->lines[i].text[kLrcTextField - 1] = 0;
        }
        // Some already in order, which must be left as it is.
        if (round % 5 == 0) {
            // The order std::sort gives equal times doesn't matter here, since it is fixed before
            // the copies are made.
            std::sort(doc->lines, doc->lines + count,
                      [](const LrcLine& a, const LrcLine& b) { return a.timeMs < b.timeMs; });
        }
        SCOPED_TRACE(round);
        ExpectSortedAsReference(*doc);
        // Stops at the first failing round, which the trace names, instead of repeating the
        // failure thousands of times.
        if (HasFailure()) return;
    }
}

TEST(LineAt, PicksLastLineStrictlyBeforePosition) {
    auto doc = std::make_unique<LrcDocument>();
    std::string text = "[00:01.00]a\n[00:02.00]b";
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    const std::pair<int, int> cases[] = {{500, 0}, {1000, 0}, {1001, 0}, {2000, 0}, {2001, 1}};
    for (auto [pos, line] : cases) EXPECT_EQ(LineAt(*doc, pos), line) << pos;
    doc->offsetMs = -500;
    // The offset is added to the line's time, so b now stands at 1500: 1600 lies past it, while
    // 1500 itself doesn't.
    EXPECT_EQ(LineAt(*doc, 1600), 1);
    EXPECT_EQ(LineAt(*doc, 1500), 0);
}

TEST(LineAt, ShiftedTimesPastTheIntRangeDoNotWrap) {
    auto doc = std::make_unique<LrcDocument>();
    // The offset stops at INT_MAX on parsing. That puts a exactly there and b 1000 ms beyond,
    // where a wrapped sum would turn negative and wrongly count as passed.
    std::string text = "[offset:99999999999]\n[00:00.00]a\n[00:01.00]b";
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    // b's shifted time lies past INT_MAX, so it is not before any position.
    EXPECT_EQ(LineAt(*doc, INT_MAX), 0);
    doc->offsetMs = INT_MIN;
    // Now a stands at INT_MIN and b at INT_MIN + 1000. No position lies before a, so 0 is the
    // fallback here, and b needs one millisecond more than its own time.
    EXPECT_EQ(LineAt(*doc, INT_MIN), 0);
    EXPECT_EQ(LineAt(*doc, INT_MIN + 1001), 1);
}

}  // namespace

namespace {

TEST(ViewText, ThreeFullLinesAreShownWhole) {
    auto doc = std::make_unique<LrcDocument>();
    std::string text;
    for (char c : {'a', 'b', 'c'})
        text += "[00:0" + std::string(1, c - 'a' + '1') + ".00]" + std::string(180, c) + "\n";
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(BuildViewText(*doc, 1), std::string(180, 'a') + "\n*> " + std::string(180, 'b') +
                                          "   \n" + std::string(180, 'c'));
}

}  // namespace
