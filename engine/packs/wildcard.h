// The wildcard patterns of the pack index: "?" any byte, "*" any run, "#" a digit,
// "%" one byte or none, "@" one digit or none, "\" takes the next character literally
// and exactly. Folding treats ASCII a-z as A-Z on both sides; bytes from 0x80 are
// never folded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the whole text matches the whole pattern.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool foldCase);

// A pattern prepared once for matching many names. Patterns of literal bytes and "*"
// only (the usual title pattern) match by finding their pieces in order; the others go
// through WildcardMatch.
class WildcardPattern {
  public:
    WildcardPattern(std::string pattern, bool foldCase);
    bool Matches(std::string_view text) const;

  private:
    std::string pattern_;
    bool fold_;
    bool simple_ = true;
    bool hasStar_ = false;
    // A simple pattern cut at its stars: the text must begin with head_, end with
    // tail_ and hold the pieces in order between them.
    std::string head_;
    std::string tail_;
    std::vector<std::string> pieces_;
};
