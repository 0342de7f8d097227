/*
 * Checks the byte buffer's return values, capacities and text with exact numbers, in memory and
 * against files in a temporary folder. Expected capacities are mostly the content's length plus
 * the 128 bytes Reserve adds, so a change of that slack breaks these tests. File failures are
 * checked through captured stderr, where the report lands, besides the returned -1. Each test
 * builds its own buffers and depends on no other test.
 */
#include "engine/base/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/temp_dir.h"

namespace {

class ByteBufferFiles : public ::testing::Test {
  protected:
    velotest::TempDir dir_;
};

using velotest::ReadFile;

}  // namespace

TEST(ByteBuffer, NewBufferIsEmptyTextNeverNull) {
    ByteBuffer b;
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    // No block exists before the first Data call, which allocates one but leaves the size 0.
    ASSERT_NE(b.Data(), nullptr);
    EXPECT_STREQ(b.Data(), "");
    EXPECT_EQ(b.Size(), 0);
}

TEST(ByteBuffer, AppendOfNothingOrNegativeReturnsCountAndKeepsContent) {
    ByteBuffer b;
    b.AssignText("abc");
    EXPECT_EQ(b.Append("x", 0), 0);
    EXPECT_EQ(b.Append("x", -3), -3);
    EXPECT_STREQ(b.Data(), "abc");
    EXPECT_EQ(b.AppendText(nullptr), 0);
    EXPECT_EQ(b.AppendText("de"), 5);
    EXPECT_STREQ(b.Data(), "abcde");
    // The append reserves for the total of 5 bytes, so the capacity is exactly 133.
    EXPECT_EQ(b.Capacity(), 5 + 128);
}

TEST(ByteBuffer, ReserveSetsExactCapacityAndMayShrink) {
    ByteBuffer b;
    EXPECT_EQ(b.Reserve(1000 - 128), 1000);
    // Assign asks for 10 bytes and so cuts the 1000-byte block down to 138.
    EXPECT_EQ(b.Assign("0123456789", 10), 10);
    EXPECT_EQ(b.Capacity(), 138);
    // Eleven bytes are compared, so the terminator behind the content is checked too.
    EXPECT_EQ(std::memcmp(b.Data(), "0123456789\0", 11), 0);
}

TEST(ByteBuffer, SetLengthRejectsNegativeAndGrowsWithTerminator) {
    ByteBuffer b;
    EXPECT_EQ(b.SetLength(-1), -1);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.SetLength(5), 5);
    // SetLength reserves n + 2, hence 5 + 2 + 128.
    EXPECT_EQ(b.Capacity(), 135);
    EXPECT_EQ(b.Size(), 5);
    EXPECT_EQ(*b.At(5), 0);
}

TEST(ByteBuffer, AtOutsideTheBlockGivesSharedZeroByte) {
    ByteBuffer b;
    b.AssignText("hi");
    // The capacity is the first index outside the block.
    char* outside = b.At(b.Capacity());
    EXPECT_EQ(*outside, 0);
    *outside = 'x';  // a caller scribbling on it does not stick
    EXPECT_EQ(b.At(-1), outside);
    EXPECT_EQ(*b.At(-1), 0);
    EXPECT_EQ(*b.At(1), 'i');
}

TEST(ByteBuffer, ShrinkCopyFromAndFill) {
    ByteBuffer a;
    a.Reserve(4000);
    a.AppendText("hello");
    // Appending has already cut the 4128-byte block to 133 bytes, so Shrink finds no more than 128
    // spare and returns the capacity as it is.
    EXPECT_EQ(a.Shrink(), 5 + 128);
    EXPECT_STREQ(a.Data(), "hello");

    ByteBuffer b;
    b.CopyFrom(a);
    EXPECT_STREQ(b.Data(), "hello");
    EXPECT_NE(b.Data(), a.Data());

    EXPECT_EQ(b.Fill(1, 'z', 3), 3);
    EXPECT_STREQ(b.Data(), "hzzzo");
    EXPECT_EQ(b.Fill(b.Capacity() - 2, 'q', 10), 2);  // clipped at the block's end
    b.Clear();
    EXPECT_EQ(b.Data()[0], 0);
    ByteBuffer empty;
    // Without a block Fill returns the capacity, which is 0.
    EXPECT_EQ(empty.Fill(0, 'x', 5), 0);
}

TEST(ByteBuffer, OutOfRangeRequestsAreRefusedWithoutTouchingMemory) {
    ByteBuffer b;
    b.AssignText("abc");
    EXPECT_EQ(b.Fill(-1, 'z', 3), 0);
    EXPECT_STREQ(b.Data(), "abc");
    // The refused request also frees the block, so "abc" is gone afterwards.
    EXPECT_EQ(b.Reserve(0x7FFFFFFF), -1);  // n + 128 does not fit a size
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Capacity(), 0);
}

TEST(ByteBuffer, AppendOfItsOwnContentSurvivesReallocation) {
    ByteBuffer b;
    b.AssignText("abc");
    b.Append(b.Data(), b.Size());
    EXPECT_STREQ(b.Data(), "abcabc");
    // The source points at index 3 of the same block; AssignText copies it out before
    // reallocating.
    b.AssignText(b.Data() + 3);
    EXPECT_STREQ(b.Data(), "abc");
}

TEST(ByteBuffer, TrimRightRemovesTrailingSetCharacters) {
    ByteBuffer b;
    b.AssignText("abc \r\n");
    b.TrimRight(" \r\n");
    EXPECT_EQ(b.Size(), 3);
    EXPECT_STREQ(b.Data(), "abc");
    // A null set leaves the content alone.
    b.TrimRight(nullptr);
    EXPECT_EQ(b.Size(), 3);
}

TEST_F(ByteBufferFiles, LoadReadsWholeFilePrefixOrTailAsAsked) {
    std::string content(100, 'a');
    for (int i = 0; i < 100; ++i) content[i] = static_cast<char>('0' + i % 10);
    std::string path = dir_.Write("f.bin", content);
    ByteBuffer b;
    EXPECT_EQ(b.LoadFromFile(path.c_str(), 0, 0), 100);
    EXPECT_EQ(std::string(b.Data(), 100), content);
    EXPECT_EQ(b.LoadFromFile(path.c_str(), 0, 10), 10);
    EXPECT_STREQ(b.Data(), "0123456789");
    // From 4 before the end the whole size is asked for, only 4 are left: nothing.
    EXPECT_EQ(b.LoadFromFile(path.c_str(), -4, 0), 0);
    EXPECT_EQ(b.Size(), 0);
    // With maxLength 4 the four bytes from offset 96 are enough.
    EXPECT_EQ(b.LoadFromFile(path.c_str(), -4, 4), 4);
    EXPECT_STREQ(b.Data(), "6789");
}

TEST_F(ByteBufferFiles, LoadFailuresReturnMinusOneWithDiagnosticAndKeepContent) {
    std::string empty = dir_.Write("empty.lrc", "");
    std::string missing = dir_.File("missing.lrc");
    ByteBuffer b;
    b.AssignText("kept");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(b.LoadFromFile(empty.c_str(), 0, 0), -1);
    EXPECT_EQ(b.LoadFromFile(missing.c_str(), 0, 0), -1);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" " + empty + " Error,"), std::string::npos) << err;
    EXPECT_NE(err.find(" " + missing + " Error,No such file or directory\n"), std::string::npos)
        << err;
    // Both failures come before Reserve, so the old text stays.
    EXPECT_STREQ(b.Data(), "kept");
}

TEST_F(ByteBufferFiles, SaveWritesWholeContentOrAppendsPrefix) {
    std::string path = dir_.File("out.lrc");
    ByteBuffer b;
    b.AssignText("abcdef");
    EXPECT_EQ(b.SaveToFile(path.c_str(), 0, 0), 6);
    // A nonzero append adds the first 3 bytes behind the 6 already there.
    EXPECT_EQ(b.SaveToFile(path.c_str(), 3, 1), 3);
    EXPECT_EQ(ReadFile(path), "abcdefabc");
    EXPECT_EQ(b.SaveToFile(path.c_str(), 99, 0), 6);  // beyond the content: all of it
    EXPECT_EQ(ReadFile(path), "abcdef");
    EXPECT_EQ(b.SaveToFile(path.c_str(), -2, 0), 6);  // a negative count: all of it too
    EXPECT_EQ(ReadFile(path), "abcdef");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(b.SaveToFile(dir_.File("no/such/dir.lrc").c_str(), 0, 0), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(" Error,"), std::string::npos);
}
