// The index itself, for the builder, the search and their tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace packs {

// Pairs of (search-list entry of a pack, name of a lyric file in it), in search-list
// and archive order. Names live in blocks of a megabyte that are never moved: a pack
// of 100,000 entries costs a few megabytes, no allocation per name and no copying.
class PackIndex {
  public:
    size_t size() const { return size_; }
    const std::string& Source(size_t k) const { return sources_[At(k).source]; }
    std::string_view Name(size_t k) const { return {At(k).name, At(k).length}; }
    // Starts the entries of another pack.
    void AddSource(const std::string& source);
    // An entry of the pack added last; false when the index can hold no more.
    bool Add(std::string_view name);

  private:
    struct Entry {
        const char* name;
        uint32_t length;
        uint32_t source;
    };
    // Entries live in fixed chunks rather than one growing array: growing would copy
    // them all again and again, and each copy lands on pages never touched before.
    static constexpr size_t kChunkBits = 12;
    static constexpr size_t kChunk = size_t{1} << kChunkBits;
    const Entry& At(size_t k) const { return chunks_[k >> kChunkBits][k & (kChunk - 1)]; }

    std::vector<std::string> sources_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = 0;
    std::vector<std::unique_ptr<Entry[]>> chunks_;
    size_t size_ = 0;
};

// Appends the lyric entries of every pack of searchList; stops early when cancelled
// becomes true. Returns the entries appended.
int BuildPackIndex(const std::vector<std::string>& searchList, PackIndex& index,
                   const std::atomic<bool>* cancelled = nullptr);

// True when name is a lyric file of a pack: no folder, and "*.LRC" without regard to case.
bool IsLyricEntry(std::string_view name);

}  // namespace packs
