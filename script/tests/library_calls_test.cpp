/*
 * Loads a real shared library and calls its functions through LibraryCalls, checking the returned
 * text, the variables set and the exact console lines. The steps depend on each other: Load opens
 * the library, GetProc binds an alias to a signature, and Call finds the function by library and
 * alias. Unloading drops the library's bindings too. What a function writes into its string and
 * rint parameters comes back in System.Core.Dll.p0 and onward. Bind and Call clear the console
 * first, so their lines can be checked alone.
 */
#include "script/library_calls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win/files.h"
#include "script/tests/fake_hooks.h"

namespace quill {
namespace {

// The test library is built beside the test programs.
std::string TestFolder() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink doesn't end the text with a zero byte, so the length must come from n. On failure n
    // is -1 and the path becomes empty.
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

class LibraryCallsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lib = TestFolder() + "/quilltest.so";
        vars["lib"] = lib;
        // Each test starts with this library already loaded, which is why a second Load is
        // reported as a repeat and the count is 1.
        ASSERT_TRUE(calls.Load("(lib)", hooks));
        libName = lib;
        // Messages show the library's name in upper case, so the expected texts need this copy.
        // The cast matters because toupper is undefined for negative char values.
        for (char& c : libName) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }

    // Binds alias to a signature and returns the console lines it printed.
    std::vector<std::string> Bind(const std::string& alias, const std::string& sig) {
        console.clear();
        // GetProc returns true even when it rejects the signature; the problem shows only in the
        // returned console lines.
        EXPECT_TRUE(calls.GetProc("(lib) " + alias + " " + sig, hooks));
        return console;
    }
    std::string Call(const std::string& alias, const std::string& args) {
        // The starting value differs from every expected result, so an untouched current value
        // can't pass for one that was set or cleared.
        std::string current = "before";
        console.clear();
        EXPECT_TRUE(calls.Call(current, "(lib) " + alias + " " + args, hooks));
        return current;
    }

    FakeHooks fake;
    // These references name members of fake, so they are declared after it: members are built in
    // declaration order.
    ScriptHooks& hooks = fake.hooks;
    std::map<std::string, std::string, std::less<>>& vars = fake.vars;
    std::vector<std::string>& console = fake.console;
    LibraryCalls calls;
    std::string lib, libName;
};

TEST_F(LibraryCallsTest, CallsEveryParameterAndResultKindInBothConventions) {
    // A leading c in the result type picks the C convention. In sum6 each argument has its own
    // decimal place, 1 + 20 + 300 + 4000 + 50000 + 600000 = 654321, so swapped arguments would
    // show. greet returns one text and appends "!" to its argument, hence both "hello bob" and
    // "bob!".
    const struct {
        const char* alias;
        const char* signature;
        const char* args;
        const char* expect;
        const char* p0;
        const char* p1;
    } cases[] = {
        {"addc", "cint add_c int,int", "2,3", "5", "", ""},
        {"adds", "int add_std int, int", "40,2", "42", "", ""},
        {"neg", "INT negate Int", "-17", "17", "", ""},
        {"greet", "string greet string", "bob", "hello bob", "bob!", ""},
        {"none", "cstring no_text", "", "", "", ""},
        {"seven", "void set_seven rint", "0", "", "7", ""},
        {"into", "cvoid add_into rint,int", "5,6", "", "11", ""},
        {"sum6", "cint sum6 int,int,int,int,int,int", "1,2,3,4,5,6", "654321", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Bind(c.alias, c.signature).empty()) << c.alias;
        EXPECT_EQ(Call(c.alias, c.args), c.expect) << c.alias;
        EXPECT_TRUE(console.empty()) << c.alias << ": " << (console.empty() ? "" : console[0]);
        // The cases share one object, so the empty p0 of "none", right after greet left "bob!",
        // shows that a call clears what the one before it set.
        EXPECT_EQ(vars["System.Core.Dll.p0"], c.p0) << c.alias;
        EXPECT_EQ(vars["System.Core.Dll.p1"], c.p1) << c.alias;
        EXPECT_EQ(vars["System.Core.Dll.p5"], "") << c.alias;
    }
}

TEST_F(LibraryCallsTest, ArgumentsAreEvaluatedAndStringsCutTo1019Bytes) {
    Bind("len", "cint text_length string");
    vars["long"] = std::string(2000, 'x');
    EXPECT_EQ(Call("len", "(long)"), "1019");
    EXPECT_EQ(vars["System.Core.Dll.p0"], std::string(1019, 'x'));
    // This is 1018 + 3 = 1021 bytes. A cut at 1019 would keep one byte of the last character, so
    // the whole character goes and 1018 remain.
    vars["long"] = std::string(1018, 'x') + "\xE6\xAD\x8C";  // no half characters
    EXPECT_EQ(Call("len", "(long)"), "1018");
    EXPECT_EQ(Call("len", ""), "");  // no item for one parameter
}

TEST_F(LibraryCallsTest, ReportsBadCallsOnTheConsoleAndClearsTheValue) {
    Bind("addc", "cint add_c int,int");
    Bind("sum7", "cint sum7 int,int,int,int,int,int,int");
    const std::string who = " *** DllProc: " + libName + " ::";
    // "1, 2" stays a single item and so fails for two parameters, just as three items do. sum7
    // binds without trouble but is refused when called, since seven parameters are too many while
    // six still work.
    const struct {
        const char* alias;
        const char* args;
        std::string message;
    } cases[] = {
        {"addc", "1, 2", who + "addc 参数表错误"},  // a comma before a blank does not split
        {"addc", "1,2,3", who + "addc 参数表错误"},
        {"nope", "1", who + "nope PROC 不存在!"},
        {"sum7", "1,2,3,4,5,6,7", who + "sum7 参数太多。。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.alias, c.args), "") << c.alias;
        ASSERT_EQ(console.size(), 1u) << c.alias;
        EXPECT_EQ(console[0], c.message);
    }
}

TEST_F(LibraryCallsTest, BindingReportsEachProblem) {
    EXPECT_EQ(Bind("addc", "cint add_c int,int").size(), 0u);
    // An alias already bound is reported before anything else is changed. An unknown result type,
    // a missing function name and an unknown parameter type all give the format error; a
    // well-formed signature whose symbol isn't in the library gives a different one.
    const struct {
        const char* alias;
        const char* signature;
        std::string message;
    } cases[] = {
        {"addc", "cint add_c int,int", "Dll: " + libName + "::addc 已经取得了!"},
        {"x", "long add_c int", "Dll: " + libName + " ::x PROC load 格式错误!"},
        {"x", "int", "Dll: " + libName + " ::x PROC load 格式错误!"},
        {"x", "int add_c int,float", "Dll: " + libName + " ::x PROC load 格式错误!"},
        {"x", "int no_such_symbol", "Dll: " + libName + " ::x PROC load 错误!"},
    };
    for (const auto& c : cases) {
        const auto lines = Bind(c.alias, c.signature);
        ASSERT_EQ(lines.size(), 1u) << c.signature;
        EXPECT_EQ(lines[0], c.message);
    }
    console.clear();
    calls.GetProc("onlyone", hooks);
    calls.GetProc("lib alias", hooks);
    EXPECT_EQ(console, std::vector<std::string>(2, " *** DllProc: dll_getproc  :: 语法错误!"));
    // Only the first addc counts, as none of the rejected bindings left an entry behind.
    EXPECT_EQ(calls.ProcedureCount(), 1u);
    EXPECT_FALSE(calls.GetProc("  ", hooks));  // an empty operand fails the line
}

TEST_F(LibraryCallsTest, LoadsOnceUnloadsWithItsProceduresAndKnowsWindowsNames) {
    console.clear();
    calls.Load("(lib)", hooks);
    EXPECT_EQ(console, std::vector<std::string>{"Dll: " + libName + "  已经载入了!"});
    EXPECT_EQ(calls.LibraryCount(), 1u);

    Bind("addc", "cint add_c int,int");
    EXPECT_TRUE(calls.Unload("(lib)", hooks));
    EXPECT_EQ(calls.LibraryCount(), 0u);
    EXPECT_EQ(calls.ProcedureCount(), 0u);
    EXPECT_EQ(Call("addc", "1,2"), "");

    // "name.dll" finds name.so in the current folder, whatever the letter case.
    const std::string cwd = win::CurrentDirectory();
    // The current folder belongs to the whole process, so it is changed just for this one Load and
    // put back before the results are checked.
    ASSERT_TRUE(win::SetCurrentDirectory(TestFolder()));
    console.clear();
    calls.Load("QuillTest.DLL", hooks);
    win::SetCurrentDirectory(cwd);
    EXPECT_EQ(console, std::vector<std::string>{"Dll: QUILLTEST.DLL 载入成功!"});
    calls.Load("no_such_library.dll", hooks);
    EXPECT_EQ(console.back(), "Dll: NO_SUCH_LIBRARY.DLL 载入失败!");
    calls.Load("libc.so.6", hooks);
    EXPECT_EQ(console.back(), "Dll: LIBC.SO.6 载入成功!");
    // The two are the test library, loaded again by its short name, and libc; the failed load
    // added nothing.
    EXPECT_EQ(calls.LibraryCount(), 2u);
    calls.UnloadAll();
    EXPECT_EQ(calls.LibraryCount(), 0u);
}

// In a run of separators only the last splits, having no blank after it, so "f  int" yields no
// empty word in between. A leading comma does yield one. A backslash keeps a comma inside its
// word, and \n becomes a line end.
TEST(LibrarySignature, WordsSplitAtSeparatorsNotFollowedByBlanks) {
    EXPECT_EQ(SplitWords("int f  int,\tstring", " \t,"),
              (std::vector<std::string>{"int", "f", "int", "string"}));
    EXPECT_EQ(SplitWords("a\\,b,c\\n", ","), (std::vector<std::string>{"a,b", "c\n"}));
    EXPECT_EQ(SplitWords(",x", ","), (std::vector<std::string>{"", "x"}));
    Signature sig;
    ASSERT_TRUE(ParseSignature("CString f rint,STRING", sig));
    EXPECT_TRUE(sig.cConvention);
    EXPECT_EQ(sig.result, ReturnKind::String);
    EXPECT_EQ(sig.params, (std::vector<ParamKind>{ParamKind::RefInt, ParamKind::String}));
}

}  // namespace
}  // namespace quill
