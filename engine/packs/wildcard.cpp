#include "engine/packs/wildcard.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

unsigned char Fold(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool SameByte(char a, char b, bool fold) {
    auto x = static_cast<unsigned char>(a);
    auto y = static_cast<unsigned char>(b);
    return x == y || (fold && Fold(x) == Fold(y));
}

bool IsSpecial(char c) {
    return c == '*' || c == '?' || c == '#' || c == '%' || c == '@' || c == '\\';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Matches text from i against pattern from j. Backtracking is plain until it has taken
// more steps than a linear walk would; then every (i, j) that failed is remembered, so
// a crafted title with many stars costs at most text x pattern steps.
class Matcher {
  public:
    Matcher(std::string_view text, std::string_view pattern, bool fold)
        : t_(text), p_(pattern), fold_(fold), budget_(4 * (text.size() + pattern.size()) + 64) {}

    bool Match(size_t i, size_t j) {
        if (i == t_.size()) return AtEnd(j);
        if (Failed(i, j)) return false;
        bool ok = Step(i, j);
        if (!ok) MarkFailed(i, j);
        return ok;
    }

  private:
    // The text is used up: stars may go, then one "%" or "@".
    bool AtEnd(size_t j) const {
        while (j < p_.size() && p_[j] == '*') ++j;
        if (j < p_.size() && (p_[j] == '%' || p_[j] == '@')) ++j;
        return j == p_.size();
    }

    bool Step(size_t i, size_t j) {
        if (j == p_.size()) return false;
        const char c = t_[i];
        switch (p_[j]) {
            case '*': {
                // Before a literal byte only the places holding it can match.
                const bool literalNext = j + 1 < p_.size() && !IsSpecial(p_[j + 1]);
                for (size_t k = i; k <= t_.size(); ++k) {
                    if (literalNext && (k == t_.size() || !SameByte(t_[k], p_[j + 1], fold_))) {
                        continue;
                    }
                    if (Match(k, j + 1)) return true;
                }
                return false;
            }
            case '%':
                return Match(i, j + 1) || Match(i + 1, j + 1);
            case '@':
                return Match(i, j + 1) || (IsDigit(c) && Match(i + 1, j + 1));
            case '#':
                return IsDigit(c) && Match(i + 1, j + 1);
            case '?':
                return Match(i + 1, j + 1);
            case '\\':
                return j + 1 < p_.size() && c == p_[j + 1] && Match(i + 1, j + 2);
            default:
                return SameByte(c, p_[j], fold_) && Match(i + 1, j + 1);
        }
    }

    bool Failed(size_t i, size_t j) {
        if (steps_++ < budget_) return false;
        if (failed_.empty()) failed_.assign((t_.size() + 1) * (p_.size() + 1), 0);
        return failed_[i * (p_.size() + 1) + j] != 0;
    }
    void MarkFailed(size_t i, size_t j) {
        if (!failed_.empty()) failed_[i * (p_.size() + 1) + j] = 1;
    }

    std::string_view t_;
    std::string_view p_;
    bool fold_;
    size_t budget_;
    size_t steps_ = 0;
    std::vector<uint8_t> failed_;
};

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern, bool foldCase) {
    return Matcher(text, pattern, foldCase).Match(0, 0);
}

WildcardPattern::WildcardPattern(std::string pattern, bool foldCase)
    : pattern_(std::move(pattern)), fold_(foldCase) {
    std::vector<Part> parts(1);
    for (size_t j = 0; j < pattern_.size() && fixed_; ++j) {
        const char c = pattern_[j];
        if (c == '*') {
            hasStar_ = true;
            parts.emplace_back().first = static_cast<uint32_t>(sets_.size());
            continue;
        }
        ByteSet& set = sets_.emplace_back();
        ++parts.back().size;
        switch (c) {
            case '?':
                for (int b = 0; b < 256; ++b) set.Add(static_cast<unsigned char>(b));
                break;
            case '#':
                for (char d = '0'; d <= '9'; ++d) set.Add(static_cast<unsigned char>(d));
                break;
            case '%':
            case '@':
                fixed_ = false;
                break;
            case '\\':
                // A backslash that ends the pattern matches nothing; the general matcher says so.
                if (j + 1 == pattern_.size()) fixed_ = false;
                if (fixed_) set.Add(static_cast<unsigned char>(pattern_[++j]));
                break;
            default: {
                // The bytes SameByte takes for c: itself, and with folding both cases.
                const auto byte = static_cast<unsigned char>(c);
                set.Add(byte);
                const unsigned char upper = Fold(byte);
                if (fold_ && upper >= 'A' && upper <= 'Z') {
                    set.Add(upper);
                    set.Add(static_cast<unsigned char>(upper - 'A' + 'a'));
                }
            }
        }
    }
    if (!fixed_) return;
    head_ = parts.front();
    if (!hasStar_) return;
    tail_ = parts.back();
    for (size_t k = 1; k + 1 < parts.size(); ++k) {
        const Part& part = parts[k];
        if (part.size == 0) continue;
        Piece& piece = pieces_.emplace_back();
        piece.part = part;
        const uint32_t last = part.size - 1;
        piece.skip.fill(static_cast<uint8_t>(std::min<uint32_t>(part.size, 255)));
        for (uint32_t at = 0; at < last; ++at) {
            const uint32_t skip = std::min<uint32_t>(last - at, 255);
            for (int b = 0; b < 256; ++b) {
                if (sets_[part.first + at].Has(static_cast<unsigned char>(b))) {
                    piece.skip[b] = static_cast<uint8_t>(skip);
                }
            }
        }
    }
}

bool WildcardPattern::PartAt(const char* text, const Part& part) const {
    const ByteSet* set = sets_.data() + part.first;
    for (uint32_t k = 0; k < part.size; ++k) {
        if (!set[k].Has(static_cast<unsigned char>(text[k]))) return false;
    }
    return true;
}

// Where piece first matches in text from 'from' on, or npos. A failed window moves on
// to the nearest place where some position of the piece accepts the byte under its
// last position.
size_t WildcardPattern::FindPiece(std::string_view text, size_t from, const Piece& piece) const {
    const size_t size = piece.part.size;
    for (size_t i = from; i + size <= text.size();
         i += piece.skip[static_cast<unsigned char>(text[i + size - 1])]) {
        if (PartAt(text.data() + i, piece.part)) return i;
    }
    return std::string_view::npos;
}

// With every position fixed between the stars, the first place each middle piece
// matches is as good as any later one, so no backtracking is needed.
bool WildcardPattern::Matches(std::string_view text) const {
    if (!fixed_) return WildcardMatch(text, pattern_, fold_);
    if (!hasStar_) return text.size() == head_.size && PartAt(text.data(), head_);
    if (text.size() < head_.size + tail_.size) return false;
    if (!PartAt(text.data(), head_)) return false;
    if (!PartAt(text.data() + text.size() - tail_.size, tail_)) return false;
    std::string_view middle = text.substr(head_.size, text.size() - head_.size - tail_.size);
    size_t at = 0;
    for (const Piece& piece : pieces_) {
        at = FindPiece(middle, at, piece);
        if (at == std::string_view::npos) return false;
        at += piece.part.size;
    }
    return true;
}
