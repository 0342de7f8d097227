/*
 * Grows and shrinks one heap block through Reserve, which makes the capacity the request plus 128
 * bytes. Methods that set a length then write a zero byte behind it, so the length must stay below
 * the capacity. A failed Reserve frees the block: the old content is lost and the buffer is empty
 * again. Loading reads straight into the block and sets the length afterwards; saving hands the
 * bytes to the platform's file helpers.
 */
#include "engine/base/byte_buffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win/files.h"

namespace {
constexpr int kSlack = 128;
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

int ByteBuffer::Reserve(int n) {
    if (length_ < 0) length_ = 0;
    void* block = nullptr;
    // A negative n, or one whose slack would overflow an int, leaves block null and ends like a
    // failed realloc. That failure keeps the old block alive, so Free has to release it.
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
    // Only slack beyond 128 bytes is given back: with length 5 and capacity 4128 the block becomes
    // 133 bytes.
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
    // A total that would overflow is refused before Reserve, so the content survives.
    if (n > INT_MAX - kSlack - length_) return -1;
    // bytes may point into our own block, which Reserve can move.
    if (data_ && bytes >= data_ && bytes < data_ + capacity_) {
        // The offset outlives a move, the pointer does not. Appending "abc" to itself takes offset
        // 0, reserves 134 bytes and copies to index 3.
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
    if (&other == this) return Shrink();
    int r = Assign(other.Data(), other.Size());
    Shrink();
    return r;
}

char* ByteBuffer::Data() {
    if (!data_) {
        const char zero = 0;
        // Appending one byte is what allocates the block; the length then goes back to 0.
        Append(&zero, 1);
        length_ = 0;
        Terminate();
    }
    return data_;
}

// Bytes between the old and the new length are not written here. On an empty buffer SetLength(5)
// reserves 7 + 128 = 135 bytes.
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
    // The limit is the capacity, so the terminator and the slack can be reached too. The shared
    // byte is zeroed again on each outside call.
    if (i < 0 || i >= capacity_ || !data_) {
        outside = 0;
        return &outside;
    }
    return data_ + i;
}

int ByteBuffer::Fill(int offset, char byte, int n) {
    if (capacity_ <= 0 || !data_) return capacity_;
    if (offset < 0 || offset >= capacity_ || n <= 0) return 0;
    if (n > capacity_ - offset) n = capacity_ - offset;
    std::memset(data_ + offset, byte, static_cast<size_t>(n));
    return n;
}

void ByteBuffer::TrimRight(const char* set) {
    if (!data_ || !set) return;
    // The text ends at the first zero byte, so content behind an embedded zero is dropped too.
    size_t len = strnlen(data_, static_cast<size_t>(capacity_));
    while (len > 0 && data_[len - 1] != 0 && std::strchr(set, data_[len - 1])) --len;
    SetLength(static_cast<int>(len));
}

int ByteBuffer::LoadFromFile(const char* path, long offset, int maxLength) {
    std::string why;
    win::FileHandle f = win::OpenRegularFile(path ? path : "", why);
    struct stat st {};
    if (f && fstat(f.get(), &st) != 0) why = strerror(errno);
    // File problems end here, before Reserve, and leave the old content; a failed Reserve also
    // gives -1 but empties the buffer.
    if (!f || !why.empty() || st.st_size <= 0 || st.st_size > 0x7FFFFFFFL) {
        if (why.empty()) why = st.st_size <= 0 ? win::kEmptyFile : strerror(EFBIG);
        win::ReportFileProblem(path, why);
        return -1;
    }
    long size = static_cast<long>(st.st_size);
    if (offset < 0) offset += size;
    // The whole size is asked for from the offset: fewer bytes left there read nothing.
    int n = static_cast<int>(size);
    if (maxLength > 0 && maxLength < n) n = maxLength;
    if (Reserve(n) < 0) return -1;
    Clear();
    int done = 0;
    // pread may give less than asked, so the loop runs until n bytes, the file's end or an error.
    while (done < n) {
        ssize_t r = pread(f.get(), data_ + done, static_cast<size_t>(n - done), offset + done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<int>(r);
    }
    if (done == n && n > 0) {
        SetLength(n);
        return n;
    }
    // A short read counts as nothing: length 0 hides the part already read.
    SetLength(0);
    return 0;
}

int ByteBuffer::SaveToFile(const char* path, int n, int append) {
    if (n <= 0 || n > Size()) n = Size();
    std::string_view bytes(data_ ? data_ : "", static_cast<size_t>(n));
    std::string why;
    // A rewrite goes through a temporary file, so a failed one leaves the old file whole.
    bool ok = append ? win::AppendToFile(path ? path : "", bytes, why)
                     : win::ReplaceFile(path ? path : "", bytes, why);
    if (!ok) {
        win::ReportFileProblem(path, why);
        return -1;
    }
    return n;
}
