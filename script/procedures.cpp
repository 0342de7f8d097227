// Loading: the source lines of a script file's region, its procedure and variable
// sections, the procedure collector and procedure lookup.
#include <cerrno>

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "script/interpreter.h"
#include "script/statement_table.h"

namespace quill {

namespace {
// The trailing space is part of the header, so a procedure's name starts at byte 5 of its stored
// line.
constexpr std::string_view kHeader = "sub: ";
constexpr std::string_view kTerminator = "end;";

// The lines of every section from a line beginning with beginTag to one beginning
// with endTag (or the end); the tag lines themselves are left out.
std::vector<std::string_view> SectionLines(const std::vector<std::string>& lines,
                                           std::string_view beginTag, std::string_view endTag) {
    // The views point into the strings of lines, so the result is usable only while that vector is
    // left unchanged.
    std::vector<std::string_view> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!BeginsWith(Trim(lines[i]), beginTag)) continue;
        // The inner loop moves the same index, so a second begin tag inside an open section is
        // kept as an ordinary line. It stops on the end tag, which the outer loop's increment then
        // steps over.
        for (++i; i < lines.size() && !BeginsWith(Trim(lines[i]), endTag); ++i) {
            out.push_back(lines[i]);
        }
    }
    return out;
}

// Deletes every earlier definition of header: its line up to the next "end;" line.
void RemoveDefinition(std::vector<std::string>& procs, std::string_view header) {
    // Headers are compared without regard to case here, while FindBody compares the name exactly:
    // loading "sub: Go" removes "sub: go", and callers must then write Go. After an erase k stays
    // put, because the next unchecked line has moved into its place.
    for (size_t k = 0; k < procs.size();) {
        if (!EqualsIgnoreCase(Trim(procs[k]), header)) {
            ++k;
            continue;
        }
        size_t e = k + 1;
        while (e < procs.size() && !EqualsIgnoreCase(Trim(procs[e]), kTerminator)) ++e;
        procs.erase(procs.begin() + static_cast<std::ptrdiff_t>(k),
                    procs.begin() + static_cast<std::ptrdiff_t>(std::min(e + 1, procs.size())));
    }
}

// Appends the procedures found in lines to procs.
template <typename Line>
void CollectProcedures(const std::vector<Line>& lines, std::vector<std::string>& procs) {
    // Stores lines trimmed and without blanks, which lets FindBody and ClassifyLine match from the
    // first byte. The input "sub: a", "  x", "", "end;" appends "sub: a", "x", "end;".
    size_t i = 0;
    while (true) {
        while (i < lines.size() && !BeginsWith(Trim(lines[i]), kHeader)) ++i;
        if (i == lines.size()) return;
        std::string_view header = Trim(lines[i]);
        // The last definition wins. The old one goes before the new body has been read, so
        // redefining a name with an empty, closed body deletes that procedure altogether. The
        // header view points into lines, not procs, and so survives the erase and the appends.
        RemoveDefinition(procs, header);
        procs.emplace_back(header);
        size_t bodyLines = 0;
        for (++i; i < lines.size(); ++i) {
            std::string_view line = Trim(lines[i]);
            if (BeginsWith(line, kTerminator)) break;
            if (!line.empty()) {
                procs.emplace_back(line);
                ++bodyLines;
            }
        }
        if (i == lines.size()) {
            // Lines ran out: an empty header is closed, a procedure with a body stays open.
            if (bodyLines == 0) procs.emplace_back(kTerminator);
            return;
        }
        if (bodyLines == 0) {
            procs.pop_back();  // an empty procedure is dropped
        } else {
            procs.emplace_back(Trim(lines[i]));
        }
        ++i;
    }
}

// Only the first '=' splits, so "a=b=c" gives a the value "b=c". The line is trimmed as a whole
// but not around the sign: "a = b" passes on the name "a " and the value " b".
template <typename Line>
void DefineVariables(const std::vector<Line>& lines, std::string_view prefix,
                     VariableTable& variables) {
    for (const auto& raw : lines) {
        std::string_view line = Trim(raw);
        size_t eq = line.find('=');
        // Lines without a sign, a name or a value are skipped, so "a=" does not empty a variable
        // but leaves its earlier value in place.
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == line.size()) continue;
        std::string name(prefix);
        name += line.substr(0, eq);
        variables.Set(name, line.substr(eq + 1));
    }
}
}  // namespace

// Starts with an empty list, so that the loaders and HasProcedure can dereference procedures_
// without a null check.
Interpreter::Interpreter() : procedures_(std::make_shared<ProcedureList>()) {}
Interpreter::~Interpreter() = default;

// Only gathers lines into source_; LoadProcedures and LoadVariables read them from there
// afterwards. Lines add up over several loads and the return value is that total, but an
// unreadable or empty file returns 0 whatever was loaded before.
int Interpreter::LoadScript(const std::string& path, std::string_view beginTag,
                            std::string_view endTag) {
    std::string why;
    auto data = ReadWholeFile(path, why);
    if (!data) {
        win::ReportFileProblem(path.c_str(), why);
        return 0;
    }
    if (data->empty()) return 0;
    // A script saved in the legacy code page is read as UTF-8 text like all others.
    std::string text = codePage == CodePage::kUtf8 ? win::ToUtf8(*data) : std::move(*data);
    std::string_view region = text;
    // A tag that is not found leaves its side uncut. The end tag is searched for only behind the
    // begin tag: "A<b>B<e>C" with the tags "<b>" and "<e>" leaves "B".
    if (!beginTag.empty()) {
        size_t at = Find(region, beginTag, codePage);
        if (at != std::string_view::npos) region.remove_prefix(at + beginTag.size());
    }
    if (!endTag.empty()) {
        size_t at = Find(region, endTag, codePage);
        if (at != std::string_view::npos) region = region.substr(0, at);
    }
    for (auto& line : CutLines(region)) source_.push_back(std::move(line));
    return static_cast<int>(source_.size());
}

// Builds a fresh list and swaps it in instead of editing the current one, since a running
// procedure may still hold that one and index its lines. The plans run parallel to the lines:
// plans[i] belongs to lines[i].
void Interpreter::SetProcedures(std::vector<std::string> lines) {
    auto list = std::make_shared<ProcedureList>();
    list->lines = std::move(lines);
    list->plans.resize(list->lines.size());
    for (size_t i = 0; i < list->lines.size(); ++i) {
        const std::string& line = list->lines[i];
        LinePlan& plan = list->plans[i];
        plan.statement = ClassifyLine(line);
        // Headers, labels and terminators have no statement; their plan keeps the negative index,
        // which makes RunBody pass over them.
        if (plan.statement < 0) continue;
        const StatementEntry& entry = StatementAt(plan.statement);
        if (entry.operand == StatementEntry::Operand::kPatternTable) {
            plan.table = std::make_unique<const PatternTable>(
                CutPatternTable(std::string_view(line).substr(entry.keyword.size())));
        }
    }
    procedures_ = std::move(list);
}

// Works on a copy of the present lines, so procedures from earlier loads stay unless the new lines
// redefine them. With both tags empty the whole of source_ is searched.
void Interpreter::LoadProcedures(std::string_view beginTag, std::string_view endTag) {
    std::vector<std::string> procs = procedures_->lines;
    if (beginTag.empty() && endTag.empty()) {
        CollectProcedures(source_, procs);
    } else {
        std::vector<std::string_view> gathered;
        for (auto line : SectionLines(source_, beginTag, endTag)) {
            line = Trim(line);
            if (!line.empty()) gathered.push_back(line);
        }
        CollectProcedures(gathered, procs);
    }
    SetProcedures(std::move(procs));
}

void Interpreter::LoadVariables(std::string_view beginTag, std::string_view endTag,
                                std::string_view prefix) {
    if (beginTag.empty() && endTag.empty()) {
        DefineVariables(source_, prefix, variables_);
    } else {
        DefineVariables(SectionLines(source_, beginTag, endTag), prefix, variables_);
    }
}

void Interpreter::LoadLines(const std::vector<std::string>& lines, bool procedures,
                            std::string_view prefix) {
    if (procedures) {
        std::vector<std::string> procs = procedures_->lines;
        CollectProcedures(lines, procs);
        SetProcedures(std::move(procs));
    } else {
        DefineVariables(lines, prefix, variables_);
    }
}

// Leaves source_ alone, so LoadProcedures can build the procedures again without reading the file.
// A run in progress keeps its own list.
void Interpreter::ClearProcedures() {
    SetProcedures({});
}

// Gives the body as a half-open range without header and terminator: for "sub: a", "x", "y",
// "end;" it is {1, 3}. When no terminator follows, the body reaches to the end of the list.
bool Interpreter::FindBody(const ProcedureList& procs, std::string_view name, Body& body) const {
    const auto& lines = procs.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() != kHeader.size() + name.size() || !BeginsWith(line, kHeader) ||
            line.compare(kHeader.size(), name.size(), name) != 0) {
            continue;
        }
        size_t end = i + 1;
        while (end < lines.size() && !BeginsWith(lines[end], kTerminator)) ++end;
        body = {i + 1, end};
        return true;
    }
    return false;
}

bool Interpreter::HasProcedure(std::string_view name) const {
    Body body{};
    return FindBody(*procedures_, name, body);
}

}  // namespace quill
