#include "script/text_commands.h"

#include "script/wildcard.h"

namespace quill {

namespace {

constexpr size_t kOperandBytes = 1000;

std::string_view Operand1000(std::string_view operand) {
    return Trim(First(operand, kOperandBytes));
}

}  // namespace

// beginsession=T
void BeginSession(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    if (operand.empty()) return;
    const std::string t = eval(operand);
    const size_t at = Find(s, t, cp);
    s = at == std::string::npos ? std::string() : s.substr(at + t.size());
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
    const long long n = ParseInt32(First(operand, kOperandBytes));
    const auto len = static_cast<long long>(s.size());
    if (n >= 0) {
        s = n >= len ? std::string() : s.substr(static_cast<size_t>(n));
    } else if (-n < len) {
        s = s.substr(static_cast<size_t>(len + n));
    }
}

// length=N
void CutLength(std::string& s, std::string_view operand) {
    const int n = ParseInt32(First(operand, kOperandBytes));
    if (n <= 0)
        s.clear();
    else if (static_cast<size_t>(n) < s.size())
        s.resize(static_cast<size_t>(n));
}

// trim_left="SET" and its five siblings
bool ApplyCharSet(CharSetOp op, std::string& s, std::string_view operand, const Evaluator& eval) {
    operand = Operand1000(operand);
    if (operand.size() < 2) return true;
    if (operand.front() != '"' || operand.back() != '"') return false;
    const std::string set = eval(operand.substr(1, operand.size() - 2));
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
        case CharSetOp::StartChars:
            while (i < s.size() && !member(s[i])) ++i;
            s.erase(0, i);
            break;
        case CharSetOp::EndChars:
            while (i < s.size() && !member(s[i])) ++i;
            s.resize(i);
            break;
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
    if (t.empty()) return;
    // Every round makes S shorter, which bounds the loop.
    for (size_t at; (at = Find(s, t, cp)) != std::string::npos;) s.erase(at, t.size());
}

// replacestrall OLD=NEW
void ReplaceAll(std::string& s, std::string_view operand, const Evaluator& eval, CodePage cp) {
    operand = Operand1000(operand);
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
    std::string_view rest = s;
    for (size_t at; (at = Find(rest, oldText, cp)) != std::string::npos;) {
        out.append(rest.substr(0, at)).append(newText);
        rest.remove_prefix(at + oldText.size());
    }
    out.append(rest);
    s = std::move(out);
}

std::vector<std::string> CutPatternItems(std::string_view operand, const Evaluator& eval) {
    std::vector<std::string> items;
    std::string item;
    bool escaped = false;
    for (char c : operand) {
        if (escaped) {
            item += c;
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == ',' || c == ':') {
            items.push_back(items.size() % 2 == 0 ? eval(item) : item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(item);
    if (items.size() % 2 != 0) items.pop_back();
    return items;
}

// process / match / matchpattern PATTERN:VALUE,PATTERN:VALUE,...
void ApplyPatternTable(PatternTest test, std::string& s, std::string_view operand,
                       const Evaluator& eval, CodePage cp) {
    operand = Operand1000(operand);
    if (operand.size() < 2) return;
    const std::vector<std::string> items = CutPatternItems(operand, eval);
    if (items.empty()) return;
    for (size_t i = 0; i < items.size(); i += 2) {
        const std::string& pattern = items[i];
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
            s = eval(items[i + 1]);
            return;
        }
    }
    if (items[items.size() - 2].empty()) s = eval(items.back());
}

}  // namespace quill
