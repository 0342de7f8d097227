#include "script/wildcard.h"

#include <vector>

namespace quill {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// With the text used up, "*"s and then one single "%" or "@" may be left over.
bool AcceptsAtEnd(std::string_view p, size_t at) {
    while (at < p.size() && p[at] == '*') ++at;
    if (at < p.size() && (p[at] == '%' || p[at] == '@')) ++at;
    return at == p.size();
}

}  // namespace

// The matcher is the backtracking one run forwards: the set of pattern positions
// alive before each text byte. A position is only ever visited once per byte, so
// no pattern can make it take more than pattern x text steps. Zero-width moves
// ("*", "%", "@" matching nothing) are taken only while text remains, since the
// end of the text has its own rule for what may be left.
bool MatchWildcard(std::string_view p, std::string_view s) {
    const size_t n = p.size();
    std::vector<char> alive(n + 1, 0), next(n + 1, 0);
    alive[0] = 1;
    for (char c : s) {
        // Zero-width moves only go forwards, so one ascending pass closes the set.
        for (size_t i = 0; i < n; ++i) {
            if (alive[i] && (p[i] == '*' || p[i] == '%' || p[i] == '@')) alive[i + 1] = 1;
        }
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            size_t to = 0;
            bool ok = false;
            switch (p[i]) {
                case '*':
                    to = i;
                    ok = true;
                    break;
                case '?':
                case '%':
                    to = i + 1;
                    ok = true;
                    break;
                case '#':
                case '@':
                    to = i + 1;
                    ok = IsDigit(c);
                    break;
                case '\\':
                    to = i + 2;
                    ok = i + 1 < n && p[i + 1] == c;
                    break;
                default:
                    to = i + 1;
                    ok = p[i] == c;
                    break;
            }
            if (ok) {
                next[to] = 1;
                any = true;
            }
        }
        if (!any) return false;
        alive.swap(next);
    }
    for (size_t i = 0; i <= n; ++i) {
        if (alive[i] && AcceptsAtEnd(p, i)) return true;
    }
    return false;
}

}  // namespace quill
