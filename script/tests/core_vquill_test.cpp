// The vquill runner, run as a script author would run it.
#include <gtest/gtest.h>

#include "testing/run_command.h"

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::ReadFile;
using quilltest::TempDir;

// The two streams stay apart so that a test can tell the procedure's result from the trace and the
// error messages.
struct Outcome {
    int status;
    std::string out, err;
};

// Standard error goes through a file in the test's folder, read once the command has ended. The
// arguments pass through a shell, which is why a case can quote 'two words'.
Outcome Vquill(const TempDir& dir, const std::string& args) {
    std::string errPath = dir.File("stderr.txt");
    auto run =
        velotest::RunCommand(std::string(VELO_BIN_DIR) + "/vquill " + args + " 2>" + errPath);
    return {run.exitCode, run.out, ReadFile(errPath)};
}

// The procedure "outside" stands after </search>, so it exists in the file but not in the region
// the runner reads. With the value World, greet builds "Hello" + ", " + "World" + "!".
const char* kScript =
    "<search>\n"
    "<过程>\n"
    "sub: greet\n"
    "set result=(greeting), (result)!\n"
    "end;\n"
    "</过程>\n"
    "<变量>\n"
    "greeting=Hello\n"
    "</变量>\n"
    "</search>\n"
    "<过程>\nsub: outside\nset result=no\nend;\n</过程>\n";

// A --var replaces the value from the script's own variables, so Hello becomes Hi, and a second
// "=" in the option is accepted. Without an argument (result) is empty, which leaves "Hello, !".
TEST(Vquill, RunsAProcedureAndPrintsOnlyItsResultOnStandardOutput) {
    TempDir dir;
    std::string script = dir.Write("s.dat", kScript);
    struct Case {
        std::string args;
        std::string out;
    } cases[] = {
        {script + " greet World", "Hello, World!\n"},
        {script + " greet", "Hello, !\n"},
        {"--var greeting=Hi --var extra=x=y " + script + " greet 'two words'", "Hi, two words!\n"},
    };
    for (const auto& c : cases) {
        Outcome o = Vquill(dir, c.args);
        EXPECT_EQ(o.status, 0) << c.args;
        EXPECT_EQ(o.out, c.out) << c.args;
        // Tracing is on, and it goes to standard error.
        EXPECT_NE(o.err.find("greet --<<<<<"), std::string::npos) << c.args;
    }
}

// Status 1 means the script or the procedure couldn't be found, and an empty file counts as
// unreadable; status 2 means the command line itself was unusable. Standard output stays empty in
// all these cases.
TEST(Vquill, MissingFilesProceduresAndArgumentsAreClearErrors) {
    TempDir dir;
    std::string script = dir.Write("s.dat", kScript);
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {dir.File("none.dat") + " greet", 1, "can't read a script"},
        {dir.Write("empty.dat", "") + " greet", 1, "can't read a script"},
        {script + " nothing", 1, "has no procedure \"nothing\""},
        {script + " outside", 1, "has no procedure \"outside\""},  // outside the region
        {script, 2, "usage: vquill"},
        {"--var novalue " + script + " greet", 2, "NAME=VALUE"},
    };
    for (const auto& c : cases) {
        Outcome o = Vquill(dir, c.args);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    }
}

}  // namespace
