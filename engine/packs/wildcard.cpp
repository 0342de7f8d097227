#include "engine/packs/wildcard.h"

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

// Where needle first occurs in text from 'from' on, or npos.
size_t Find(std::string_view text, std::string_view needle, size_t from, bool fold) {
    if (needle.empty()) return from;
    if (text.size() < needle.size()) return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (!SameByte(text[i], needle[0], fold)) continue;
        size_t k = 1;
        while (k < needle.size() && SameByte(text[i + k], needle[k], fold)) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool HasPrefix(std::string_view text, std::string_view prefix, bool fold) {
    if (text.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
        if (!SameByte(text[k], prefix[k], fold)) return false;
    }
    return true;
}

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern, bool foldCase) {
    return Matcher(text, pattern, foldCase).Match(0, 0);
}

WildcardPattern::WildcardPattern(std::string pattern, bool foldCase)
    : pattern_(std::move(pattern)), fold_(foldCase) {
    for (char c : pattern_) {
        if (c != '*' && IsSpecial(c)) simple_ = false;
    }
    size_t star = pattern_.find('*');
    hasStar_ = star != std::string::npos;
    if (!simple_ || !hasStar_) return;
    size_t lastStar = pattern_.rfind('*');
    head_ = pattern_.substr(0, star);
    tail_ = pattern_.substr(lastStar + 1);
    for (size_t j = star + 1; j < lastStar;) {
        size_t next = pattern_.find('*', j);
        if (next > j) pieces_.push_back(pattern_.substr(j, next - j));
        j = next + 1;
    }
}

// With literals and stars only, the first place each middle piece occurs is as good
// as any later one, so no backtracking is needed.
bool WildcardPattern::Matches(std::string_view text) const {
    if (!simple_) return WildcardMatch(text, pattern_, fold_);
    if (!hasStar_) return text.size() == pattern_.size() && HasPrefix(text, pattern_, fold_);
    if (text.size() < head_.size() + tail_.size()) return false;
    if (!HasPrefix(text, head_, fold_)) return false;
    if (!HasPrefix(text.substr(text.size() - tail_.size()), tail_, fold_)) return false;
    std::string_view middle = text.substr(head_.size(), text.size() - head_.size() - tail_.size());
    size_t at = 0;
    for (const std::string& piece : pieces_) {
        at = Find(middle, piece, at, fold_);
        if (at == std::string_view::npos) return false;
        at += piece.size();
    }
    return true;
}
