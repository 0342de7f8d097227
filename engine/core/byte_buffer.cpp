/*
 * Keeps bytes in a single block that Reserve alone reallocates, at the asked size plus 128 bytes,
 * and that Free gives up. Loading and saving go through stdio streams whose owner closes them on
 * each way out. A load measures the file first, sizes the block to the read and sets the length
 * only once the bytes are in, while a save writes straight from the block.
 */
#include "engine/core/byte_buffer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/win/files.h"

namespace {
constexpr int kSlack = 128;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;
// A null from fopen is fine here: unique_ptr calls fclose only on a stream it holds.
File Open(const char* path, const char* mode) {
    return File(fopen(path, mode), fclose);
}
}  // namespace

ByteBuffer::~ByteBuffer() {
    Free();
}

int ByteBuffer::Free() {
    std::free(data_);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    return 0;
}

// Returns the new capacity, not n: Reserve(10) gives 138, and with 1000 bytes held it also cuts
// the length to 137. On failure, a negative n included, block and content are gone.
int ByteBuffer::Reserve(int n) {
    if (length_ < 0) length_ = 0;
    void* block = nullptr;
    if (n >= 0 && n <= INT_MAX - kSlack)
        block = std::realloc(data_, static_cast<size_t>(n) + kSlack);
    if (!block) {
        Free();
        return -1;
    }
    data_ = static_cast<char*>(block);
    capacity_ = n + kSlack;
    // A shrinking block may cut the content; keep the terminator inside it.
    if (length_ >= capacity_) length_ = capacity_ - 1;
    return capacity_;
}

int ByteBuffer::Shrink() {
    // A block with up to 128 spare bytes is left alone.
    if (length_ + kSlack < capacity_) {
        if (Reserve(length_) < 0) return -1;
        Terminate();
    }
    return capacity_;
}

int ByteBuffer::Assign(const void* bytes, int n) {
    if (n < 0) n = 0;
    if (Reserve(n) < 0) return -1;
    if (capacity_ > 0) {
        if (n > 0) std::memmove(data_, bytes, static_cast<size_t>(n));
        length_ = n;
        Terminate();
    }
    return length_;
}

int ByteBuffer::Append(const void* bytes, int n) {
    if (n <= 0) return n;
    if (length_ < 0) length_ = 0;
    if (n > INT_MAX - kSlack - length_) return -1;
    // bytes may point into our own block, which Reserve can move.
    if (data_ && bytes >= data_ && bytes < data_ + capacity_) {
        // Kept as an offset because bytes would dangle once Reserve moves the block.
        auto offset = static_cast<const char*>(bytes) - data_;
        if (Reserve(length_ + n) < 0) return -1;
        std::memmove(data_ + length_, data_ + offset, static_cast<size_t>(n));
    } else {
        if (Reserve(length_ + n) < 0) return -1;
        std::memcpy(data_ + length_, bytes, static_cast<size_t>(n));
    }
    length_ += n;
    Terminate();
    return length_;
}

int ByteBuffer::AppendText(const char* text) {
    if (!text) return 0;
    return Append(text, static_cast<int>(strnlen(text, INT_MAX - kSlack)));
}

int ByteBuffer::AssignText(const char* text) {
    if (!text) text = "";
    // The text may live in our own block; keep a copy across the reallocation.
    std::string copy(text);
    Shrink();
    return Assign(copy.data(), static_cast<int>(copy.size()));
}

int ByteBuffer::CopyFrom(ByteBuffer& other) {
    // A plain copy would read from the very block it reallocates, so a buffer copied onto itself
    // only shrinks.
    if (&other == this) return Shrink();
    int r = Assign(other.Data(), other.Size());
    Shrink();
    return r;
}

char* ByteBuffer::Data() {
    if (!data_) {
        const char zero = 0;
        Append(&zero, 1);
        length_ = 0;
        Terminate();
    }
    return data_;
}

int ByteBuffer::SetLength(int n) {
    if (n < 0) return -1;
    if (n >= capacity_) {
        if (n > INT_MAX - kSlack - 2 || Reserve(n + 2) < 0) return -1;
    }
    length_ = n;
    Terminate();
    return n;
}

char* ByteBuffer::At(int i) {
    static char outside = 0;
    if (i < 0 || i >= capacity_ || !data_) {
        outside = 0;
        return &outside;
    }
    return data_ + i;
}

int ByteBuffer::Fill(int offset, char byte, int n) {
    if (capacity_ <= 0 || !data_) return capacity_;
    if (offset < 0 || offset >= capacity_ || n <= 0) return 0;
    // The range is cut at the block's end, not the content's: with capacity 133, offset 131 and n
    // 10, two bytes are set. length_ stays as it is.
    if (n > capacity_ - offset) n = capacity_ - offset;
    std::memset(data_ + offset, byte, static_cast<size_t>(n));
    return n;
}

void ByteBuffer::TrimRight(const char* set) {
    if (!data_ || !set) return;
    size_t len = strnlen(data_, static_cast<size_t>(capacity_));
    while (len > 0 && data_[len - 1] != 0 && std::strchr(set, data_[len - 1])) --len;
    SetLength(static_cast<int>(len));
}

int ByteBuffer::LoadFromFile(const char* path, long offset, int maxLength) {
    // Cleared first, so that an error left by an earlier call is not reported for an empty file.
    errno = 0;
    File f = Open(path, "rb");
    long size = -1;
    if (f && std::fseek(f.get(), 0, SEEK_END) == 0) size = std::ftell(f.get());
    if (!f || size <= 0 || size > 0x7FFFFFFFL) {
        win::ReportFileError(path, errno);
        return -1;
    }
    // A negative offset counts from the end. In a 100-byte file -4 becomes 96; without a maxLength
    // all 100 bytes are asked for, the read falls short and the result is 0.
    if (offset < 0) offset += size;
    std::fseek(f.get(), offset, SEEK_SET);
    int n = static_cast<int>(size);
    if (maxLength > 0 && maxLength < n) n = maxLength;
    if (Reserve(n) < 0) return -1;
    Clear();
    if (std::fread(data_, 1, static_cast<size_t>(n), f.get()) == static_cast<size_t>(n)) {
        SetLength(n);
        return n;
    }
    SetLength(0);
    return 0;
}

int ByteBuffer::SaveToFile(const char* path, int n, int append) {
    errno = 0;
    File f = Open(path, append ? "ab+" : "wb");
    if (!f) {
        win::ReportFileError(path, errno);
        return -1;
    }
    if (n <= 0 || n > Size()) n = Size();
    // Opening with "wb" has already emptied the file, so a rewrite with no content leaves it empty
    // and returns 0.
    if (n == 0) return 0;
    return static_cast<int>(std::fwrite(data_, 1, static_cast<size_t>(n), f.get()));
}
