/*
 * Rewrites a string in place as a text operand directs: cutting it at a found text, trimming it by
 * a set of bytes, removing or replacing occurrences, or picking a new value from a table of
 * patterns. Texts to search for go through the caller's evaluator first. Table operands are cut
 * into a PatternTable, which can be kept and applied many times; the overload taking a raw operand
 * cuts one for a single use and hands it to the other. Nothing is remembered between calls.
 */
#include "script/text_commands.h"

#include "script/wildcard.h"

namespace quill {

namespace {

constexpr size_t kOperandBytes = 1000;

// The cut comes before the trim, so blanks that the cut leaves at the end go too. A quoted set of
// 1002 bytes loses its closing quote here.
std::string_view Operand1000(std::string_view operand) {
    return Trim(First(operand, kOperandBytes));
}

}  // namespace

// beginsession=T
void BeginSession(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    if (operand.empty()) return;
    const std::string t = eval(operand);
    const size_t at = Find(s, t, cp);
    if (at == std::string::npos) {
        s.clear();
    } else {
        // The size is that of the evaluated text, not of the operand. S "a=1;b" with "=" is found
        // at 1, so 2 bytes go and "1;b" stays.
        s.erase(0, at + t.size());
    }
}

// endsession=T
void EndSession(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    operand = First(operand, kOperandBytes);
    if (operand.empty()) return;
    const size_t at = Find(s, eval(operand), cp);
    if (at != std::string::npos) s.resize(at);
}

// offset=N
void CutOffset(std::string& s, std::string_view operand) {
    // Held in 64 bits so that -n below can't overflow, even for the smallest 32-bit number.
    const long long n = ParseInt32(First(operand, kOperandBytes));
    const auto len = static_cast<long long>(s.size());
    if (n >= 0) {
        // The length test comes first because substr throws when the start lies beyond the end.
        s = n >= len ? std::string() : s.substr(static_cast<size_t>(n));
    } else if (-n < len) {
        // With 5 bytes and n = -2 the cut starts at 3 and keeps the last two. When -n reaches the
        // length, S stays whole.
        s = s.substr(static_cast<size_t>(len + n));
    }
}

// length=N
void CutLength(std::string& s, std::string_view operand) {
    const int n = ParseInt32(First(operand, kOperandBytes));
    // Zero and negative counts empty S, so the casts below see positive numbers only. A count past
    // the end leaves S alone; resize would pad it with zero bytes.
    if (n <= 0)
        s.clear();
    else if (static_cast<size_t>(n) < s.size())
        s.resize(static_cast<size_t>(n));
}

// trim_left="SET" and its five siblings
bool ApplyCharSet(CharSetOp op, std::string& s, std::string_view operand, const Evaluator& eval) {
    operand = Operand1000(operand);
    // Too short to hold both quotes: S stays as it is and the line still succeeds, even for a lone
    // quote.
    if (operand.size() < 2) return true;
    if (operand.front() != '"' || operand.back() != '"') return false;
    // The quotes come off before evaluation, so a quote that the evaluator produces is an ordinary
    // member of the set.
    const std::string set = eval(operand.substr(1, operand.size() - 2));
    // One flag per byte value, so a multi-byte character in the set counts as its separate bytes.
    // The unsigned casts keep bytes from 0x80 up from becoming negative indexes.
    bool in[256] = {};
    for (char c : set) in[static_cast<unsigned char>(c)] = true;
    auto member = [&](char c) { return in[static_cast<unsigned char>(c)]; };

    size_t i = 0;
    switch (op) {
        case CharSetOp::TrimLeft:
            while (i < s.size() && member(s[i])) ++i;
            s.erase(0, i);
            break;
        case CharSetOp::TrimRight:
            i = s.size();
            while (i > 0 && member(s[i - 1])) --i;
            s.resize(i);
            break;
        // Drops everything before the first member and keeps that member: "ab12" with the set "12"
        // gives "12". Without a member S ends up empty.
        case CharSetOp::StartChars:
            while (i < s.size() && !member(s[i])) ++i;
            s.erase(0, i);
            break;
        // Keeps what stands before the first member: "ab12" with the set "12" gives "ab".
        case CharSetOp::EndChars:
            while (i < s.size() && !member(s[i])) ++i;
            s.resize(i);
            break;
        // Stops at the first byte outside the set, so members after it are lost: "12a3" with "123"
        // gives "12". RemoveChars, in contrast, looks at the whole of S.
        case CharSetOp::AllowChars:
            while (i < s.size() && member(s[i])) ++i;
            s.resize(i);
            break;
        case CharSetOp::RemoveChars:
            std::erase_if(s, member);
            break;
    }
    return true;
}

// removestrfirst=T
void RemoveFirst(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    operand = Operand1000(operand);
    if (operand.empty()) return;
    const std::string t = eval(operand);
    if (t.empty()) return;
    const size_t at = Find(s, t, cp);
    if (at != std::string::npos) s.erase(at, t.size());
}

// removestrall=T
void RemoveAll(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    operand = Operand1000(operand);
    if (operand.empty()) return;
    const std::string t = eval(operand);
    // The loop below depends on this, since erasing zero bytes would never shorten S. Each search
    // starts again at the front, so pieces joined by a removal can match too: "aabb" without "ab"
    // becomes "ab", then "".
    if (t.empty()) return;
    // Every round makes S shorter, which bounds the loop.
    for (size_t at; (at = Find(s, t, cp)) != std::string::npos;) s.erase(at, t.size());
}

// replacestrall OLD=NEW
void ReplaceAll(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    operand = Operand1000(operand);
    // The first "=" splits the operand, so NEW may hold more of them, but OLD can't.
    const size_t eq = operand.find('=');
    if (operand.empty() || eq == std::string_view::npos) return;
    const std::string_view oldRaw = Trim(operand.substr(0, eq));
    if (oldRaw.empty()) return;
    const std::string oldText = eval(oldRaw);
    if (oldText.empty()) return;
    const std::string newText = eval(Trim(First(operand.substr(eq + 1), kOperandBytes)));
    // Building a new text from the old one never searches what was inserted; each
    // search starts right after the last occurrence, as at a character's start.
    std::string out;
    // A view into S, which therefore must not change until the last piece is copied out.
    std::string_view rest = s;
    for (size_t at; (at = Find(rest, oldText, cp)) != std::string::npos;) {
        out.append(rest.substr(0, at)).append(newText);
        rest.remove_prefix(at + oldText.size());
    }
    out.append(rest);
    s = std::move(out);
}

namespace {
// The items cut at "," and ":" ("\" makes the next byte plain), none evaluated or
// dropped.
std::vector<std::string> CutItems(std::string_view operand) {
    // Both separators cut alike; pairs arise from positions alone. "a:b\,c" gives "a" and "b,c".
    // An empty operand gives one empty item, and a lone "\" at the end is dropped.
    std::vector<std::string> items;
    std::string item;
    for (size_t i = 0; i < operand.size();) {
        size_t special = i;
        while (special < operand.size() && operand[special] != ',' && operand[special] != ':' &&
               operand[special] != '\\') {
            ++special;
        }
        item.append(operand, i, special - i);
        if (special == operand.size()) break;
        i = special + 1;
        if (operand[special] != '\\') {
            items.push_back(std::move(item));
            // A moved-from string has no specified content, so it is emptied before the next item.
            item.clear();
        } else if (i < operand.size()) {
            item += operand[i++];  // the escaped byte, taken as it is
        }
    }
    items.push_back(std::move(item));
    return items;
}
}  // namespace

std::vector<std::string> CutPatternItems(std::string_view operand, const Evaluator& eval) {
    std::vector<std::string> items = CutItems(operand);
    // Dropped before the loop, so the evaluator never runs for an item without a partner.
    if (items.size() % 2 != 0) items.pop_back();
    for (size_t i = 0; i < items.size(); i += 2) items[i] = eval(items[i]);
    return items;
}

PatternTable CutPatternTable(std::string_view operand) {
    PatternTable table;
    operand = Operand1000(operand);
    if (operand.size() < 2) return table;
    table.items = CutItems(operand);
    if (table.items.size() % 2 != 0) table.items.pop_back();
    for (size_t i = 0; i < table.items.size(); ++i) {
        table.expands.push_back(HasExpansionBytes(table.items[i]));
        // Values don't count here, because a value is evaluated only once its pair is chosen.
        if (i % 2 == 0 && table.expands.back()) table.patternsExpand = true;
    }
    return table;
}

// process / match / matchpattern PATTERN:VALUE,PATTERN:VALUE,...
void ApplyPatternTable(PatternTest test, std::string& s, std::string_view operand,
                       const Evaluator& eval, CodePage cp) {
    PatternTable table = CutPatternTable(operand);
    // Any evaluator: every item goes through it.
    table.expands.assign(table.items.size(), true);
    table.patternsExpand = true;
    ApplyPatternTable(test, s, table, eval, cp);
}

void ApplyPatternTable(PatternTest test, std::string& s, const PatternTable& table,
                       const Evaluator& eval, CodePage cp) {
    const auto& items = table.items;
    // Every pattern is evaluated, in order, before any is tested.
    std::vector<std::string> evaluated;
    // When this is false, evaluated stays empty, yet text() indexes it wherever expands is set. A
    // table that flags an even position must therefore set patternsExpand too.
    if (table.patternsExpand) {
        evaluated.resize(items.size());
        for (size_t i = 0; i < items.size(); i += 2) {
            if (table.expands[i]) evaluated[i] = eval(items[i]);
        }
    }
    auto text = [&](size_t i) -> std::string_view {
        return table.expands[i] ? std::string_view(evaluated[i]) : std::string_view(items[i]);
    };
    // Evaluated on demand, so the values of pairs that are not chosen never reach the evaluator.
    auto value = [&](size_t i) { return table.expands[i] ? eval(items[i]) : items[i]; };
    if (items.empty()) return;
    for (size_t i = 0; i < items.size(); i += 2) {
        const std::string_view pattern = text(i);
        bool pass = false;
        switch (test) {
            case PatternTest::Equals:
                pass = s == pattern;
                break;
            case PatternTest::Contains:
                pass = Occurs(s, pattern, cp);
                break;
            case PatternTest::Wildcard:
                pass = MatchWildcard(pattern, s);
                break;
        }
        if (pass) {
            s = value(i + 1);
            return;
        }
    }
    // Only the last pair can serve as the default: "a:1,:9" turns "b" into "9", while "a:1,b:2"
    // leaves "c" unchanged.
    if (text(items.size() - 2).empty()) s = value(items.size() - 1);
}

}  // namespace quill
