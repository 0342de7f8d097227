/*
 * Exercises the registry calls and the batching RegistryEdit against a real text file in a
 * temporary folder, checking results both through the API and byte by byte in the file. The
 * fixture points VELO_WINDIR at a fresh folder for each test, so the path from RegistryFilePath,
 * the store bytes a test plants and the calls under test meet in one file. Later tests fork child
 * processes that inherit this setting and so share the store with the parent, which covers
 * concurrent writers and a writer killed mid-write. Others plant damaged or read-only stores and
 * check that a refused edit leaves the bytes as they were.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace {

using namespace win;

// The backslash separates two levels, so creating this key also creates CLSID above it, which then
// gets a line of its own in the file.
const char* const kClassKey = "CLSID\\{A922A9A0-0212-498a-9B4C-AAA00C1CBF1D}";

// Each test gets its own settings folder, not yet created.
class RegistryTest : public ::testing::Test {
  protected:
    // Must run before the first registry call of a test, because the variable decides which file
    // is used. The final 1 replaces a value already in the environment.
    void SetUp() override { setenv("VELO_WINDIR", dir_.File("settings").c_str(), 1); }
    void TearDown() override { unsetenv("VELO_WINDIR"); }

    std::string FileText() { return velotest::ReadFile(RegistryFilePath()); }
    // Bypasses the registry code to plant arbitrary bytes. The path has to stay the one
    // RegistryFilePath yields under VELO_WINDIR, or FileText would read a different file.
    void WriteStore(const std::string& bytes) { dir_.Write("settings/registry.txt", bytes); }

    // The size passed counts the terminating zero, as REG_SZ data does: "Apartment" goes in as 10
    // bytes. A null name addresses the key's default value.
    static LONG SetString(HKEY key, const char* name, const std::string& value) {
        return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    }
    static LONG SetDword(HKEY key, const char* name, DWORD value) {
        return RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    }
    // Collects names by index until the first status other than success. An error therefore looks
    // like the end of the list, and callers that expect an empty result need a second check.
    static std::vector<std::string> SubKeys(HKEY key) {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // Reset on each pass, since the call overwrites it with the length of the name,
            // without the terminator. Left alone, a short name would shrink the room offered to
            // the next one.
            DWORD size = sizeof name;
            if (RegEnumKeyEx(key, i, name, &size) != ERROR_SUCCESS) break;
            names.emplace_back(name, size);
        }
        return names;
    }

    velotest::TempDir dir_;
};

TEST_F(RegistryTest, KeysAndValuesAreWrittenReadAndEnumeratedThroughTheFile) {
    HKEY server = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InprocServer32").c_str(),
                       &server, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // A null name here and the empty name used in the queries below mean the same default value,
    // which the file writes as @.
    EXPECT_EQ(SetString(server, nullptr, "/usr/lib/velo/wmp_velo.so"), ERROR_SUCCESS);
    EXPECT_EQ(SetString(server, "ThreadingModel", "Apartment"), ERROR_SUCCESS);
    HKEY plugin = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\MediaPlayer\\UIPlugins\\x",
                             &plugin),
              ERROR_SUCCESS);
    EXPECT_EQ(SetDword(plugin, "Capabilities", 0xC0000002u), ERROR_SUCCESS);
    // Covers each kind of character the file has to treat differently: quote, backslash and
    // newline get short escapes, byte 1 becomes \x01, and the UTF-8 text stays as it is.
    EXPECT_EQ(SetString(plugin, "Quote", "say \"hi\"\\\n\x01 歌词"), ERROR_SUCCESS);

    // Pins the exact format. Intermediate keys get their own lines, parents come before children,
    // the default value precedes named ones, and a dword is eight lowercase hex digits.
    EXPECT_EQ(FileText(),
              "VELO REGISTRY 1\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{A922A9A0-0212-498a-9B4C-AAA00C1CBF1D}]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{A922A9A0-0212-498a-9B4C-AAA00C1CBF1D}\\InprocServer32]\n"
              "@=\"/usr/lib/velo/wmp_velo.so\"\n"
              "\"ThreadingModel\"=\"Apartment\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer]\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer\\UIPlugins]\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer\\UIPlugins\\x]\n"
              "\"Capabilities\"=dword:c0000002\n"
              "\"Quote\"=\"say \\\"hi\\\"\\\\\\n\\x01 歌词\"\n");

    // Read back through a fresh handle, as another process would.
    HKEY again = nullptr;
    // Opened in a different case from the one it was created with, so the lookup has to ignore
    // case at every level of the path.
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\MICROSOFT\\mediaplayer\\uiplugins\\X", &again),
        ERROR_SUCCESS);
    DWORD type = 0, number = 0, size = sizeof number;
    EXPECT_EQ(
        RegQueryValueEx(again, "capabilities", &type, reinterpret_cast<BYTE*>(&number), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 0xC0000002u);
    EXPECT_EQ(RegGetString(again, nullptr, "quote"), "say \"hi\"\\\n\x01 歌词");

    char text[8];
    // With no data buffer the call succeeds and just reports the size needed, even though the size
    // passed in is 0.
    size = 0;
    EXPECT_EQ(RegQueryValueEx(server, "", &type, nullptr, &size), ERROR_SUCCESS);
    // The reported size includes the terminator: 25 characters plus one make 26.
    EXPECT_EQ(size, sizeof "/usr/lib/velo/wmp_velo.so");
    size = sizeof text;
    // Eight bytes are too few for 26, so the call fails but still reports the full size, letting a
    // caller allocate and retry.
    EXPECT_EQ(RegQueryValueEx(server, "", &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof "/usr/lib/velo/wmp_velo.so");
    EXPECT_EQ(RegQueryValueEx(server, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    char name[32];
    DWORD nameSize = sizeof name;
    // Index 0 is the default value, so the named one is at 1 and index 2 is already past the end.
    // Null data and size pointers are accepted when just the name is wanted.
    EXPECT_EQ(RegEnumValue(server, 1, name, &nameSize, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, nameSize), "ThreadingModel");
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValue(server, 2, name, &nameSize, &type, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    for (HKEY key : {server, plugin, again}) EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle has to be recognised as such, both on a second close and when used for a
    // write.
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetString(again, "x", "y"), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseKeepTheirFirstSpellingAndEnumerateSorted) {
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Velo", &root), ERROR_SUCCESS);
    // "ALPHA\\Sub" must go through the existing Alpha, and "Beta" must open the existing beta, so
    // five calls leave three keys directly under the root key.
    for (const char* name : {"beta", "Alpha", "ALPHA\\Sub", "gamma", "Beta"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(root, name, &key), ERROR_SUCCESS) << name;
        RegCloseKey(key);
    }
    EXPECT_EQ(SubKeys(root), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(SetString(root, "Name", "1"), ERROR_SUCCESS);
    // Replaces the data of the value already there but not its spelling: the name still enumerates
    // as "Name" while its data is now "2".
    EXPECT_EQ(SetString(root, "NAME", "2"), ERROR_SUCCESS);
    char name[16];
    DWORD nameSize = sizeof name;
    ASSERT_EQ(RegEnumValue(root, 0, name, &nameSize, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name), "Name");
    EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, "velo", "name"), "2");
    // A name that does not fit reports its length.
    nameSize = 3;
    EXPECT_EQ(RegEnumKeyEx(root, 0, name, &nameSize), ERROR_MORE_DATA);
    // Key names report their length without the terminator, so "Alpha" gives 5, unlike value data,
    // whose size counts it.
    EXPECT_EQ(nameSize, 5u);
    RegCloseKey(root);
}

TEST_F(RegistryTest, DeleteTreeRemovesAKeyWithAllBelowAndKeepsTheKeysAbove) {
    RegistryEdit()
        .SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B\\C", "v", "1")
        .SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B", "w", "2")
        .SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", "kept", "3")
        .Commit();
    // Held open across the deletion, to show what an existing handle to a removed key reports.
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B", &b), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "software\\a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "software\\a\\b"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(b, "w", nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // Writing through the old handle fails and must not bring the key back. The status differs
    // from that of a closed handle, as this one still has to be closed.
    EXPECT_EQ(SetString(b, "w", "again"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", "kept"), "3");
    RegCloseKey(b);

    // Without a sub-key the key stays, emptied.
    HKEY a = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", &a), ERROR_SUCCESS);
    // Gives the key a nested subtree beside its value, so that emptying it has both kinds of
    // content to remove.
    RegistryEdit().CreateKey(a, "X\\Y").Commit();
    EXPECT_EQ(RegDeleteTree(a, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(a), std::vector<std::string>{});
    EXPECT_EQ(RegGetString(a, nullptr, "kept"), std::nullopt);
    EXPECT_EQ(RegDeleteValue(a, "kept"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(a);
    // Confirms that the emptied key itself survives. The empty list from SubKeys could not show
    // this, as it would also come from a failed enumeration.
    EXPECT_EQ(FileText(),
              "VELO REGISTRY 1\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n");
}

TEST_F(RegistryTest, AnEditReplacesAKeyWholeOrWritesNothing) {
    RegistryEdit()
        .SetString(HKEY_CLASSES_ROOT, kClassKey, "", "Old")
        .SetString(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Stale", "", "x")
        .SetString(HKEY_CLASSES_ROOT, "CLSID\\{other}", "", "Other")
        .Commit();
    // Steps apply in the order they were added. The deletion clears the old default value and the
    // Stale sub-key, then the two sets rebuild the key; with the deletion last, the new values
    // would be lost.
    ASSERT_EQ(RegistryEdit()
                  .DeleteTree(HKEY_CLASSES_ROOT, kClassKey)
                  .SetString(HKEY_CLASSES_ROOT, kClassKey, "", "New")
                  .SetDword(HKEY_CLASSES_ROOT, kClassKey, "n", 7)
                  .Commit(),
              ERROR_SUCCESS);
    HKEY clsid = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", &clsid), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(clsid),
              (std::vector<std::string>{"{A922A9A0-0212-498a-9B4C-AAA00C1CBF1D}", "{other}"}));
    EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, kClassKey, nullptr), "New");
    EXPECT_EQ(RegOpenKeyEx(clsid, "{A922A9A0-0212-498a-9B4C-AAA00C1CBF1D}\\Stale", &clsid),
              ERROR_FILE_NOT_FOUND);

    HKEY closed = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "gone", &closed);
    RegCloseKey(closed);
    // Taken after the "gone" key is created, so a later difference can come only from the three
    // refused edits.
    std::string before = FileText();
    // The valid deletion comes ahead of the step with the closed handle. An edit that applied
    // steps as it went would already have removed the class key by the time it failed.
    EXPECT_EQ(RegistryEdit()
                  .DeleteTree(HKEY_CLASSES_ROOT, kClassKey)
                  .SetString(closed, "", "", "x")
                  .Commit(),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegistryEdit().CreateKey(HKEY_CLASSES_ROOT, std::string(256, 'k')).Commit(),
              ERROR_INVALID_PARAMETER);
    // Each key occupies one line of the file, so a line break in a name could not be stored as it
    // stands.
    EXPECT_EQ(RegistryEdit().CreateKey(HKEY_CLASSES_ROOT, "bad\nname").Commit(),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FileText(), before);
}

TEST_F(RegistryTest, WritersInSeveralProcessesLoseNothing) {
    RegistryEdit().CreateKey(HKEY_CLASSES_ROOT, "CLSID").Commit();
    std::vector<pid_t> children;
    // Four children each add 25 keys of their own. A commit that built on a stale read would drop
    // keys written meanwhile by another child, and the final count would fall below 4 * 25 = 100.
    for (int p = 0; p < 4; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < 25; ++k) {
                std::string key = "CLSID\\{" + std::to_string(p) + "-" + std::to_string(k) + "}";
                // The key does not exist yet, and deleting a missing tree within an edit must not
                // fail the commit, unlike a direct RegDeleteTree. The old ok is tested last so
                // that the commit runs even after an earlier failure.
                ok = RegistryEdit()
                             .DeleteTree(HKEY_CLASSES_ROOT, key)
                             .SetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", "lib")
                             .Commit() == ERROR_SUCCESS &&
                     ok;
            }
            // Leaves at once, so the child neither continues into the parent's checks nor runs the
            // test program's exit handlers. The exit code carries its result back.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY clsid = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", &clsid), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(clsid).size(), 100u);
    RegCloseKey(clsid);
}

// A store that does not read whole is reported and never overwritten, whatever it holds.
TEST_F(RegistryTest, AStoreThatDoesNotParseIsRefusedAndLeftAsItIs) {
    const std::string good = "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=\"x\"\n";
    std::string deep = "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT";
    // The inclusive bound adds kMaxKeyDepth + 1 levels below the root, one more than allowed.
    for (size_t i = 0; i <= kMaxKeyDepth; ++i) deep += "\\k";
    deep += "]\n";
    // Apart from the first two, which are cuts of a good store, each entry breaks one rule of the
    // format. The binary entry splits its literal because E and F would otherwise be read as
    // further hex digits of \x7f, and gives its length of 7 because it contains zero bytes.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cut inside a line", good.substr(0, good.size() - 3)},
        {"cut after a complete line but before its break", good.substr(0, good.size() - 1)},
        {"no header", "[HKEY_CLASSES_ROOT\\A]\n"},
        {"another header", "VELO REGISTRY 2\n"},
        {"value before any key", "VELO REGISTRY 1\n@=\"x\"\n"},
        {"unknown root", "VELO REGISTRY 1\n[HKEY_USERS\\A]\n"},
        {"unclosed key", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A\n"},
        {"unclosed string", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"x\n"},
        {"bad escape", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"\\q\"\n"},
        {"short hex escape", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"\\x4\"\n"},
        {"zero byte in a string", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"\\x00\"\n"},
        {"short dword", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=dword:123\n"},
        {"bad dword", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=dword:1234567g\n"},
        {"trailing bytes", "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"x\" y\n"},
        {"key name too long",
         "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\" + std::string(256, 'k') + "]\n"},
        {"too deep", deep},
        {"binary", std::string("\x7f"
                               "ELF\0\0\n",
                               7)},
    };
    for (const auto& [what, bytes] : cases) {
        WriteStore(bytes);
        // This call gives the same empty result for a damaged store as for a missing value, so the
        // open below is what tells the two apart.
        EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, "A", "v"), std::nullopt) << what;
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "A", &key), ERROR_REGISTRY_CORRUPT) << what;
        EXPECT_EQ(RegistryEdit().SetString(HKEY_CLASSES_ROOT, "B", "", "y").Commit(),
                  ERROR_REGISTRY_CORRUPT)
            << what;
        EXPECT_EQ(FileText(), bytes) << what;
    }

    // Every cut of a whole store reads as what its complete lines hold, or is refused.
    const std::string store =
        "VELO REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"x\\\"y\"\n\"n\"=dword:0000002a\n"
        "[HKEY_LOCAL_MACHINE\\B\\C]\n\"\\x01\"=\"\\n\"\n";
    for (size_t n = 1; n < store.size(); ++n) {
        WriteStore(store.substr(0, n));
        HKEY key = nullptr;
        LONG status = RegOpenKeyEx(HKEY_CLASSES_ROOT, "A", &key);
        // A store must end in a line break, so a cut anywhere else is detected, even where the
        // last line looks complete.
        if (store[n - 1] != '\n') {
            EXPECT_EQ(status, ERROR_REGISTRY_CORRUPT) << n;
        } else {
            // The header takes 16 bytes and the line for key A 22, so A exists from a cut of 38
            // bytes on. The cut at 16 leaves a valid store with no keys.
            EXPECT_EQ(status, n < 38 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS) << n;
            RegCloseKey(key);
        }
    }
    WriteStore(store);
    EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, "A", ""), "x\"y");
    // Escapes are decoded in value names as well as in data: the name is the single byte 1 and the
    // data a single newline.
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, "B\\C", "\x01"), "\n");

    // A file too large to be a store is refused before it is read.
    WriteStore("VELO REGISTRY 1\n" + std::string(17u << 20, ';') + "\n");
    EXPECT_EQ(RegistryEdit().CreateKey(HKEY_CLASSES_ROOT, "B").Commit(), ERROR_REGISTRY_CORRUPT);

    // What the writer does not write still reads: comments, blank lines, CRLF, repeats.
    WriteStore(
        "VELO REGISTRY 1\r\n; note\r\n\r\n[hkey_classes_root\\A]\r\n\"v\"=\"1\"\r\n"
        "[HKEY_CLASSES_ROOT\\a]\r\n\"V\"=\"2\"\r\n");
    // The second section names the same key and value in another case, so the two merge and the
    // later data wins.
    EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, "A", "v"), "2");
}

TEST_F(RegistryTest, AFailedWriteLeavesTheOldFile) {
    ASSERT_EQ(RegistryEdit().SetString(HKEY_CLASSES_ROOT, "A", "", "old").Commit(), ERROR_SUCCESS);
    std::string before = FileText();
    // Changes the mode of the file alone. The commit has to respect that and report failure, and
    // the store must stay readable afterwards.
    ASSERT_EQ(chmod(RegistryFilePath().c_str(), 0444), 0);
    EXPECT_EQ(RegistryEdit().SetString(HKEY_CLASSES_ROOT, "A", "", "new").Commit(),
              ERROR_CANTWRITE);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, "A", ""), "old");
}

// A writer killed at any moment leaves one whole generation of its edits, never a mix.
TEST_F(RegistryTest, AWriterKilledMidWriteLeavesAWholeStore) {
    // Puts the same number into 2000 values in a single commit, so a store mixing two commits
    // would show differing numbers. The leading deletion makes each generation a full replacement.
    auto writeGeneration = [](int generation) {
        RegistryEdit edit;
        edit.DeleteTree(HKEY_LOCAL_MACHINE, "Gen");
        for (int v = 0; v < 2000; ++v) {
            edit.SetDword(HKEY_LOCAL_MACHINE, "Gen", "v" + std::to_string(v),
                          static_cast<DWORD>(generation));
        }
        return edit.Commit();
    };
    ASSERT_EQ(writeGeneration(0), ERROR_SUCCESS);
    DWORD lastGeneration = 0;
    for (int round = 0; round < 3; ++round) {
        int wrote[2];
        ASSERT_EQ(pipe(wrote), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Has no exit of its own; the child writes until the parent kills it.
            for (int generation = 1;; ++generation) {
                writeGeneration(generation);
                // Signals once the first commit has returned, so the parent cannot kill the child
                // before generation 1 is in the store.
                if (generation == 1) (void)!write(wrote[1], "x", 1);
            }
        }
        // Killed after its first whole write, at a different point of a later one each round.
        char byte = 0;
        ASSERT_EQ(read(wrote[0], &byte, 1), 1);
        close(wrote[0]);
        close(wrote[1]);
        // Waits 3, 10 and 17 milliseconds in the three rounds, to vary where the kill lands.
        usleep(3000 + 7000 * round);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);

        HKEY gen = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Gen", &gen), ERROR_SUCCESS) << round;
        std::vector<DWORD> seen;
        for (DWORD i = 0;; ++i) {
            char name[16];
            DWORD nameSize = sizeof name, value = 0, size = sizeof value;
            LONG status = RegEnumValue(gen, i, name, &nameSize, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                break;
            }
            seen.push_back(value);
        }
        RegCloseKey(gen);
        // The count catches a store cut short, and the comparison with the first value catches one
        // that mixes generations.
        ASSERT_EQ(seen.size(), 2000u) << round;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 2000) << round;
        lastGeneration = seen.front();
    }
    // Generation 0 was written before the loop, so a higher number proves that the children's
    // commits reached the file.
    EXPECT_GT(lastGeneration, 0u);
}

TEST_F(RegistryTest, ReadsNeverCreateTheSettingsFolder) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, "CLSID", ""), std::nullopt);
    struct stat st;
    // Nothing has been written in this test, so the folder must still be absent after both lookups
    // report that nothing was found.
    EXPECT_NE(stat(dir_.File("settings").c_str(), &st), 0);
}

}  // namespace
