// Library calls from scripts: binding, calling, the result variables and unloading.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::Engine;

// Builds the path of quilltest.so in the folder of the running test binary, so the working
// directory doesn't matter.
std::string TestLibrary() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink writes no terminating zero, so the length comes from n; a failure (-1) gives an
    // empty path.
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/quilltest.so";
}

bool Loaded(const std::string& path) {
    // RTLD_NOLOAD never loads the library, but a hit still adds a reference. Without the dlclose
    // below, this probe would itself keep the library loaded and spoil the unload checks.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

TEST(QuillLibrary, ScriptsBindAndCallFunctionsOfTheTestLibrary) {
    const struct {
        const char* signature;
        const char* args;
        const char* expect;
        const char* p0;
    } cases[] = {
        {"cint add_c int,int", "2,(two)", "4", ""},
        {"int add_std int int", "40,2", "42", ""},
        {"string greet string", "(name)", "hello bob", "bob!"},
        {"void set_seven rint", "0", "", "7"},
        {"cvoid add_into rint,int", "5,(two)", "", "7"},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps a p0 left by one call from satisfying the next.
        Engine e;
        e.Set("lib", TestLibrary());
        e.Set("two", "2");
        e.Set("name", "bob");
        const std::string body = std::string("dll_load (lib)\ndll_getproc (lib) f ") + c.signature +
                                 "\ndll_call (lib) f " + c.args;
        EXPECT_EQ(e.Run(body, "before"), c.expect) << c.signature;
        EXPECT_EQ(e.Get("System.Core.Dll.p0"), c.p0) << c.signature;
    }
}

TEST(QuillLibrary, ReleaseUnloadsWhatScriptsLoaded) {
    const std::string lib = TestLibrary();
    ASSERT_FALSE(Loaded(lib));
    {
        Engine e;
        e.Set("lib", lib);
        // Loading twice must not need two unloads: the single dll_unload below has to remove the
        // library from the process.
        e.Run("dll_load (lib)\ndll_load (lib)");
        EXPECT_TRUE(Loaded(lib));
        e.Run("dll_unload (lib)");
        EXPECT_FALSE(Loaded(lib));
        e.Run("dll_load (lib)");
        EXPECT_TRUE(Loaded(lib));
    }
    // The last load was never undone by a script, so only the Release in the engine's destructor
    // can have unloaded it.
    EXPECT_FALSE(Loaded(lib));
}

TEST(QuillLibrary, UnboundCallsEmptyTheValue) {
    Engine e;
    // An alias that was never bound still counts as a call, and its empty result replaces
    // "before".
    EXPECT_EQ(e.Run("dll_call lib.dll nothing 1", "before"), "");
    EXPECT_EQ(e.Run("dll_call lib.dll", "before"), "before");  // no alias: nothing happens
}

}  // namespace
