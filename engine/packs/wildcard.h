// The wildcard patterns of the pack index: "?" any byte, "*" any run, "#" a digit,
// "%" one byte or none, "@" one digit or none, "\" takes the next character literally
// and exactly. Folding treats ASCII a-z as A-Z on both sides; bytes from 0x80 are
// never folded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when the whole text matches the whole pattern.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool foldCase);

// A pattern prepared once for matching many names. Patterns whose every byte position
// is fixed between the stars (no "%" or "@", the usual title pattern) match by finding
// their parts in order, each position tested against a table of the bytes it accepts;
// the others go through WildcardMatch.
class WildcardPattern {
  public:
    WildcardPattern(std::string pattern, bool foldCase);
    bool Matches(std::string_view text) const;

  private:
    // The bytes one pattern position accepts.
    struct ByteSet {
        uint64_t bits[4] = {};
        void Add(unsigned char c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
        bool Has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
    };
    // A run of positions between two stars: sets_[first, first + size).
    struct Part {
        uint32_t first = 0;
        uint32_t size = 0;
    };
    // A middle part, with how far its window may move past a byte under its last
    // position that fails, so that a search skips most places without testing them.
    struct Piece {
        Part part;
        std::array<uint8_t, 256> skip;
    };
    bool PartAt(const char* text, const Part& part) const;
    size_t FindPiece(std::string_view text, size_t from, const Piece& piece) const;

    std::string pattern_;
    bool fold_;
    bool fixed_ = true;
    bool hasStar_ = false;
    std::vector<ByteSet> sets_;
    // The text must begin with head_, end with tail_ and hold the pieces in order
    // between them; without a star head_ is the whole pattern.
    Part head_;
    Part tail_;
    std::vector<Piece> pieces_;
};
