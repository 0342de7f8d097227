// The engine's one growable byte container: lyric files, HTTP answers and pack
// entries travel in it. It always keeps a zero byte behind its content, so the
// content can be read as text at any time.
#pragma once

#include <cstdint>
#include <utility>

class ByteBuffer {
  public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        if (this != &other) {
            Free();
            std::swap(data_, other.data_);
            std::swap(length_, other.length_);
            std::swap(capacity_, other.capacity_);
        }
        return *this;
    }

    int Free();
    // Reallocates to exactly n + 128 bytes (it may shrink); -1 and an empty buffer on failure.
    int Reserve(int n);
    int Shrink();
    int Assign(const void* bytes, int n);
    int Append(const void* bytes, int n);
    int AppendText(const char* text);
    int AssignText(const char* text);
    int CopyFrom(ByteBuffer& other);
    // Never null: an empty buffer without a block gets one.
    char* Data();
    int Size() const { return length_ > 0 ? length_ : 0; }
    int Capacity() const { return capacity_; }
    int SetLength(int n);
    // Byte i of the block, or a shared zero byte when i lies outside it.
    char* At(int i);
    int Fill(int offset, char byte, int n);
    int Clear() { return Fill(0, 0, capacity_); }
    void TrimRight(const char* set);

    // n bytes from offset (negative: from the end); maxLength <= 0 reads to the end.
    // Returns the count read, 0 when fewer bytes were left, -1 on a file failure.
    int LoadFromFile(const char* path, long offset, int maxLength);
    // Writes the first n bytes (n <= 0 or beyond the content: all of it).
    int SaveToFile(const char* path, int n, int append);

  private:
    void Terminate() {
        if (data_ && length_ >= 0 && length_ < capacity_) data_[length_] = 0;
    }

    char* data_ = nullptr;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
};
