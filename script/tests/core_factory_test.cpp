// The factory and the two objects' slots, as a host sees them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "script/tests/quill_fixture.h"
#include "testing/time_limit.h"

namespace {
using quilltest::Engine;
using quilltest::ReadFile;
using quilltest::TempDir;

TEST(QuillFactory, AnswersEachKindAsTheHostExpects) {
    struct Case {
        const char* kind;
        int result;
        bool makesObject;
    } cases[] = {
        {"uqill", 0, true},    // the host tests the pointer, not the result
        {"cbList", 1, true},   //
        {"CBLIST", 0, false},  // letter case counts
        {"cblist", 0, false},  //
        {"uqill ", 0, false},  //
        {"", 0, false},        //
    };
    for (const auto& c : cases) {
        // A value that is compared but never followed. If it is still there after the call, the
        // factory did not write to the pointer, which is what an unknown kind requires.
        void* sentinel = reinterpret_cast<void*>(0x1234);
        void* object = sentinel;
        EXPECT_EQ(NEW_quill(c.kind, &object), c.result) << c.kind;
        if (!c.makesObject) {
            EXPECT_EQ(object, sentinel) << c.kind;
            continue;
        }
        ASSERT_NE(object, sentinel) << c.kind;
        ASSERT_NE(object, nullptr) << c.kind;
        // The factory hands out an untyped pointer, so the kind decides which interface it is cast
        // to. Releasing through the wrong table would call a slot of the other layout.
        if (strcmp(c.kind, "uqill") == 0) {
            auto* e = static_cast<IScriptEngine*>(object);
            e->lpVtbl->Release(e);
        } else {
            auto* l = static_cast<IStringList*>(object);
            l->lpVtbl->Release(l);
        }
    }
}

TEST(QuillFactory, EachCallMakesAnIndependentEngine) {
    Engine a, b;
    a.Set("x", "1");
    EXPECT_EQ(a.Get("x"), "1");
    EXPECT_EQ(b.Get("x"), "");
}

TEST(QuillEngineSlots, GetVarOfAMissingNameIsEmptyNotNull) {
    Engine e;
    const char* v = e.q().GetVar(e.get(), "nothing");
    // A host may use the answer as a C string without testing it for null first.
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "");
}

TEST(QuillEngineSlots, CopiesHoldTheLastGetVarAndCallProcResults) {
    Engine e;
    EXPECT_STREQ(e.q().GetVarCopy(e.get()), "");
    EXPECT_STREQ(e.q().GetResultCopy(e.get()), "");
    e.Set("a", "first");
    e.Set("b", "second");
    e.Get("a");
    // The pointer is checked before GetVarCopy is called again; the test does not rely on it
    // beyond that call.
    const char* copy = e.q().GetVarCopy(e.get());
    e.Get("b");  // the copy is not touched by a later GetVar
    EXPECT_STREQ(copy, "first");
    EXPECT_STREQ(e.q().GetVarCopy(e.get()), "second");

    e.Procedures("sub: p\nset result=done (result)\nend;");
    e.Call("p", "now");
    const char* result = e.q().GetResultCopy(e.get());
    // A call that finds no procedure also counts as the last one: its empty result replaces "done
    // now" in the next copy, while the text already handed out still reads the same.
    e.Call("missing");
    EXPECT_STREQ(result, "done now");
    EXPECT_STREQ(e.q().GetResultCopy(e.get()), "");
}

TEST(QuillEngineSlots, CallProcOfAMissingNameReturnsEmptyAndLeavesResult) {
    Engine e;
    e.Set("result", "kept");
    // No procedure is entered, so the argument is not stored in "result" either.
    EXPECT_EQ(e.Call("nowhere", "arg"), "");
    EXPECT_EQ(e.Get("result"), "kept");
}

const char* Echo(const char*, IStringList*) {
    return "x";
}
// The text differs from Echo's, so the two functions cannot be merged into one address, and the
// pointer comparisons below can tell them apart.
const char* Other(const char*, IStringList*) {
    return "y";
}

// Each call returns what the one before it stored, so the chain reads null, Echo, Other. Passing
// null removes the callback and still reports the last one.
TEST(QuillEngineSlots, SetExtProcReturnsTheCallbackSetBefore) {
    Engine e;
    EXPECT_EQ(e.q().SetExtProc(e.get(), Echo), nullptr);
    EXPECT_EQ(e.q().SetExtProc(e.get(), Other), &Echo);
    EXPECT_EQ(e.q().SetExtProc(e.get(), nullptr), &Other);
}

// A host's own string list whose every call throws, as a C++ host's may.
int VELO_STDCALL ThrowingCount(IStringList*) {
    throw std::bad_alloc();
}
const char* VELO_STDCALL ThrowingGet(IStringList*, int) {
    throw std::runtime_error("host list failed");
}
int VELO_STDCALL OneItem(IStringList*) {
    return 1;
}

TEST(QuillEngineSlots, AnExceptionFromTheHostStopsAtTheSlotAsItsFailure) {
    Engine e;
    e.Set("x", "kept");
    // The first pass fails while counting. The second gets a count of one and fails when it
    // fetches that item, so both calls into the host are covered.
    for (auto count : {ThrowingCount, OneItem}) {
        // The slots that are not set stay null, so this test holds only while LoadFromList uses
        // nothing but Count and Get.
        IStringListVtbl slots{};
        slots.Count = count;
        slots.Get = ThrowingGet;
        IStringList list{&slots};
        EXPECT_EQ(e.q().LoadFromList(e.get(), &list, 0, ""), 0);
    }
    // The engine goes on working.
    EXPECT_EQ(e.Get("x"), "kept");
    EXPECT_EQ(e.Run("set result=fine"), "fine");
}

// Owns one list from the factory and releases it at the end of its scope. It must not be copied,
// because both copies would release the same object.
class StringList {
  public:
    StringList() { NEW_quill("cbList", reinterpret_cast<void**>(&l_)); }
    ~StringList() { l_->lpVtbl->Release(l_); }
    IStringList* get() { return l_; }
    const IStringListVtbl& q() { return *l_->lpVtbl; }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        // The texts are copied into strings, so the returned lines stay valid after the list
        // changes or is gone.
        for (int i = 0; i < q().Count(l_); ++i) items.emplace_back(q().Get(l_, i));
        return items;
    }

  private:
    IStringList* l_ = nullptr;
};

using Lines = std::vector<std::string>;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The sanitizers reserve more address space than the limit below allows.
TEST(QuillStringList, AFileTooLargeForMemoryLoadsNothingInsteadOfEndingTheHost) {
    TempDir dir;
    std::string big = dir.Write("big.txt", "line\n");
    // Growing the file this way takes no disk space, yet a reader still sees 200 MiB, more than
    // the 64 MiB of spare room granted below.
    ASSERT_EQ(truncate(big.c_str(), 200 << 20), 0);  // sparse
    int result = velotest::RunWithin(20, [&] {
        // Created before the limit is set, so the load is what runs short of memory and not the
        // setup.
        StringList l;
        // Room for what the process has mapped and 64 MiB more: the file does not fit.
        long pages = 0;
        if (FILE* statm = fopen("/proc/self/statm", "r")) {
            // The first field is the size of the process in pages. If it can't be read, the limit
            // falls back to 64 MiB alone.
            if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
            fclose(statm);
        }
        // Pages times page size gives bytes: 25600 pages of 4096 bytes are 100 MiB, which makes
        // the limit 164 MiB.
        rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                      (rlim_t{64} << 20);
        rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        // Zero stands for success here: the load reported failure and left no partial lines
        // behind.
        return l.q().LoadFile(l.get(), big.c_str()) == 0 && l.q().Count(l.get()) == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}
#endif

TEST(QuillStringList, AddDeleteAndClearKeepTheOrder) {
    StringList l;
    EXPECT_EQ(l.q().Add(l.get(), "a"), 0);
    // A null text is stored as an empty item and takes an index like any other.
    EXPECT_EQ(l.q().Add(l.get(), nullptr), 1);
    EXPECT_EQ(l.q().Add(l.get(), "c"), 2);
    // Indexes outside the list are ignored, as the unchanged items below show.
    EXPECT_EQ(l.q().Delete(l.get(), 7), 0);
    EXPECT_EQ(l.q().Delete(l.get(), -1), 0);
    EXPECT_EQ(l.Items(), (Lines{"a", "", "c"}));
    l.q().Delete(l.get(), 1);
    EXPECT_EQ(l.Items(), (Lines{"a", "c"}));
    EXPECT_STREQ(l.q().Get(l.get(), 5), "");
    // A text handed out stays valid while other items are added.
    const char* first = l.q().Get(l.get(), 0);
    // So many additions make a growing array move its elements, so the text itself has to stay
    // where it is.
    for (int i = 0; i < 1000; ++i) l.q().Add(l.get(), "more");
    EXPECT_STREQ(first, "a");
    // ... and while other items, before or after it, are deleted.
    const char* last = l.q().Get(l.get(), l.q().Count(l.get()) - 1);
    l.q().Delete(l.get(), 1);
    // After "c" is gone 1001 items remain, so this removes index 999, the neighbour just before
    // the last one.
    l.q().Delete(l.get(), l.q().Count(l.get()) - 2);
    EXPECT_STREQ(first, "a");
    EXPECT_STREQ(last, "more");
    l.q().Clear(l.get());
    EXPECT_EQ(l.q().Count(l.get()), 0);
}

TEST(QuillStringList, AddTextCutsLinesByTheLineRule) {
    // A line end closes a line and does not open another, so "a\n\nb\n" gives three lines, not
    // four. Carriage returns in front of it are dropped, however many there are. The result is 1
    // when lines were added and 0 for a length of zero.
    struct Case {
        const char* text;
        int length;
        int result;
        Lines lines;
    } cases[] = {
        {"a\n\nb\n", 5, 1, {"a", "", "b"}},
        {"a\r\r\nb", 6, 1, {"a", "b"}},
        {"one  \r\ntwo", 5, 1, {"one  "}},  // only the first length bytes; blanks stay
        {"x\n", 0, 0, {}},
        {"\n", 1, 1, {""}},
        {"short", 50, 1, {"short"}},  // stops at the zero byte
    };
    for (const auto& c : cases) {
        StringList l;
        EXPECT_EQ(l.q().AddText(l.get(), c.text, c.length), c.result) << c.text;
        EXPECT_EQ(l.Items(), c.lines) << c.text;
    }
}

TEST(QuillStringList, SaveFileJoinsWithCrLfAndLoadFileReadsItBack) {
    TempDir dir;
    StringList out;
    for (const char* s : {"first", "", "third"}) out.q().Add(out.get(), s);
    std::string path = dir.File("list.txt");
    EXPECT_EQ(out.q().SaveFile(out.get(), path.c_str()), 0);
    // The line end stands between items and not after the last one, so the empty item shows as two
    // line ends in a row.
    EXPECT_EQ(ReadFile(path), "first\r\n\r\nthird");

    StringList in;
    in.q().Add(in.get(), "kept");
    EXPECT_EQ(in.q().LoadFile(in.get(), path.c_str()), 1);
    // Loading appends: the item that was there before stays in front.
    EXPECT_EQ(in.Items(), (Lines{"kept", "first", "", "third"}));

    StringList none;
    EXPECT_EQ(none.q().LoadFile(none.get(), dir.File("missing.txt").c_str()), 0);
    EXPECT_EQ(none.q().LoadFile(none.get(), dir.Write("empty.txt", "").c_str()), 0);
}

// A host written in C (tests/lib/c_host.c) drives the engine through the header.
TEST(QuillFactory, AHostWrittenInCWorksThroughTheSlotTables) {
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here with a
    // message and not in the middle of the run.
    void* lib = dlopen(VELO_BIN_DIR "/../tests/c_host.so", RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Run = int (*)(int(VELO_STDCALL*)(const char*, void**), char*, int);
    // The cast is unchecked, so the type must match the C function's signature exactly, calling
    // convention included.
    auto run = reinterpret_cast<Run>(dlsym(lib, "c_host_run"));
    ASSERT_NE(run, nullptr);
    // Filled with zeros so that it can be printed as text even if the host writes nothing.
    char out[256] = {};
    EXPECT_EQ(run(NEW_quill, out, sizeof out), 0) << out;
    EXPECT_STREQ(out, "hello, C host|3|from C");
    dlclose(lib);
}

}  // namespace
