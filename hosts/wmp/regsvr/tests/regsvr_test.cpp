/*
 * Runs the built velo-regsvr as a separate process and judges it by its exit code, its output and
 * the registry text it leaves behind. Each test gets its own settings folder through VELO_WINDIR,
 * so the registry starts empty and tests do not see one another's keys. One test follows a library
 * through registering, removing and registering again, and the other goes through the ways a run
 * can fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

// The class keys as the registry file spells them. The file is compared whole, so the order of
// keys and values counts as well.
const std::string kClassKey =
    "[HKEY_CLASSES_ROOT\\CLSID\\{5E0E3F0A-6C1B-4D2E-9A41-0B7C2235E891}]\n"
    "@=\"Tiny Counter\"\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{5E0E3F0A-6C1B-4D2E-9A41-0B7C2235E891}\\InprocServer32]\n"
    "@=\"" VELO_TINY_SERVER
    "\"\n"
    "\"ThreadingModel\"=\"Apartment\"\n";

class RegsvrTest : public ::testing::Test {
  protected:
    // Joins stderr to stdout, so r.out holds failure messages too. The arguments reach the shell
    // as they are, so a caller must quote a path that needs it.
    velotest::CommandResult Run(const std::string& arguments) {
        return velotest::RunCommand("VELO_WINDIR='" + dir_.File("settings") +
                                    "' '" VELO_BIN_DIR "/velo-regsvr' " + arguments + " 2>&1");
    }
    std::string Registry() { return velotest::ReadFile(dir_.File("settings/registry.txt")); }

    velotest::TempDir dir_;
};

TEST_F(RegsvrTest, RegistersAndRemovesALibraryAndSaysSo) {
    velotest::CommandResult r = Run(VELO_TINY_SERVER);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "DllRegisterServer in " VELO_TINY_SERVER " succeeded.\n");
    EXPECT_EQ(Registry(), "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\CLSID]\n" + kClassKey);

    r = Run("-u " VELO_TINY_SERVER);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "DllUnregisterServer in " VELO_TINY_SERVER " succeeded.\n");
    // Removal takes the class key with its subkey and leaves the CLSID parent.
    EXPECT_EQ(Registry(), "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\CLSID]\n");

    // A path relative to the current folder names that file.
    r = velotest::RunCommand("cd \"$(dirname '" VELO_TINY_SERVER "')\" && VELO_WINDIR='" +
                             dir_.File("settings") +
                             "' '" VELO_BIN_DIR "/velo-regsvr' -s ./tiny_server.so");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    // The stored server path is the full one although "./tiny_server.so" was given, which shows
    // that the name was made absolute before the call.
    EXPECT_EQ(Registry(), "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\CLSID]\n" + kClassKey);
}

TEST_F(RegsvrTest, FailuresGiveRegsvr32sExitCodesAndTheirReasons) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string said;  // the start of the message
    };
    const std::vector<Case> cases = {
        {"", 1, "usage: velo-regsvr"},
        {"-x " VELO_TINY_SERVER, 1, "usage: velo-regsvr"},
        {"'" + dir_.File("missing.so") + "'", 3,
         "The module \"" + dir_.File("missing.so") + "\" failed to load: "},
        {VELO_TINY_SERVER " --entry DllRegisterServer110", 4,
         "The module \"" VELO_TINY_SERVER
         "\" was loaded but the entry-point DllRegisterServer110 was not found.\n"},
        {VELO_TINY_SERVER " --entry DllRegisterServerRefused", 5,
         "The module \"" VELO_TINY_SERVER
         "\" was loaded but the call to DllRegisterServerRefused failed with error code "
         "0x80040201.\n"},
        {"-s --entry DllRegisterServerRefused " VELO_TINY_SERVER, 5, ""},
    };
    for (const Case& c : cases) {
        velotest::CommandResult r = Run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        // Just the start is compared, because the loader's own reason follows "failed to load: "
        // and its wording is not fixed here.
        EXPECT_EQ(r.out.substr(0, c.said.size()), c.said) << c.arguments;
        // An empty start matches whatever was printed, so silence needs this check of the whole
        // output.
        if (c.said.empty()) {
            EXPECT_EQ(r.out, "") << c.arguments;
        }
    }
    // No failing case leaves a key behind, not even those in which the export ran and refused.
    EXPECT_EQ(Registry(), "");
}

}  // namespace
