// File and system statements as scripts run them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::BoxRecorder;
using quilltest::Engine;
using quilltest::ReadFile;
using quilltest::TempDir;

TEST(QuillFiles, LoadSaveAndLogThroughScripts) {
    TempDir dir;
    Engine e;
    // The scripts write (dir)in.txt with no separator, so this value has to end in a slash.
    e.Set("dir", dir.File(""));
    // The explicit length 3 keeps the zero byte, which a plain literal would end at. The script
    // then sees it as "_".
    dir.Write("in.txt", std::string("a\0b", 3));
    EXPECT_EQ(e.Run("loadfromfile v (dir)in.txt\nreturn (v)|(loadfromfile.result)"), "a_b|OK");
    EXPECT_EQ(e.Run("loadfromfile result (dir)in.txt", "arg"), "a_b");
    dir.Write("gbk.txt", "\xB8\xE8\xB4\xCA");  // legacy text is decoded as it enters
    EXPECT_EQ(e.Run("loadfromfile result (dir)gbk.txt"), "\xE6\xAD\x8C\xE8\xAF\x8D");
    // The first run left "a_b" in v; a failed load has to empty it, not keep the old text.
    EXPECT_EQ(e.Run("loadfromfile v (dir)none.txt\nreturn [(v)]", "arg"), "[]");
    EXPECT_EQ(e.Get("loadfromfile.result"), "ERROR:\r\n" + dir.File("none.txt"));

    // x is not set and expands to nothing, but the blank before it belongs to the text and is
    // saved.
    e.Run("savetofile (dir)out.txt one (x)", "");
    EXPECT_EQ(ReadFile(dir.File("out.txt")), "one ");
    EXPECT_EQ(e.Get("savetofile.result"), "OK");
    // LOG appends without adding a line break, so "a" and then "b c" give "ab c".
    e.Run("LOG (dir)log.txt a\nLOG (dir)log.txt b c");
    EXPECT_EQ(ReadFile(dir.File("log.txt")), "ab c");
}

TEST(QuillSystem, MessageBoxesCarryTheirCaptionsAndStyles) {
    // The recorder has to exist before the script runs, since it answers the boxes in place of the
    // real presenter.
    BoxRecorder boxes;
    Engine e;
    e.Set("who", "you");
    e.Run("ShowMessage hello (who)\nMessageBox careful");
    // Stops the test here when a box is absent, because the lines below index both.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "hello you");
    EXPECT_EQ(boxes.boxes[0].caption, "QUILL");
    EXPECT_EQ(boxes.boxes[0].style, win::MB_OK);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[1].text, "careful");
    EXPECT_EQ(boxes.boxes[1].caption, "MessageBox INFORMATION");
    EXPECT_EQ(boxes.boxes[1].style, win::MB_OK | win::MB_ICONERROR | win::MB_SYSTEMMODAL);
}

TEST(QuillSystem, SleepBeepAndMessageBeepLeaveTheValueAlone) {
    Engine e;
    // "10" asks for no pause and "010" for 50 milliseconds; neither these nor the beeps may
    // replace the value "v".
    EXPECT_EQ(e.Run("sleep 10\nsleep 010\nBeep\nBeep 440 50\nMessageBeep", "v"), "v");
}

// The host's callback records what it got.
std::vector<std::string> g_items;
const char* RecordingHost(const char* name, IStringList* list) {
    // assign drops the items of an earlier call. The name goes in first and the list follows, and
    // as the list begins with the name too, "f" is expected twice.
    g_items.assign(1, name);
    for (int i = 0; i < list->lpVtbl->Count(list); ++i)
        g_items.push_back(list->lpVtbl->Get(list, i));
    return "host says hi";
}
// A null answer counts as empty text: the value becomes "", it does not stay "before".
const char* NullHost(const char*, IStringList*) {
    return nullptr;
}

TEST(QuillSystem, ExternHandsItsItemsToTheHost) {
    Engine e;
    e.Set("v", "value");
    EXPECT_EQ(e.Run("extern f,a\\,b,c", "before"), "before");  // no callback yet
    e.q().SetExtProc(e.get(), RecordingHost);
    EXPECT_EQ(e.Run("extern f,a\\,b=(v)"), "host says hi");
    EXPECT_EQ(g_items, (std::vector<std::string>{"f", "f", "a,b", "value"}));
    // The callback is set by now, so the unchanged value shows that a single item doesn't reach
    // it.
    EXPECT_EQ(e.Run("extern f", "unchanged"), "unchanged");  // fewer than two items
    e.q().SetExtProc(e.get(), NullHost);
    EXPECT_EQ(e.Run("extern f,x", "before"), "");
}

TEST(QuillSystem, WinExecAndShellExecuteStartProgramsWithoutAShell) {
    TempDir dir;
    const std::string opener =
        dir.Write("xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n");
    chmod(opener.c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir.File("") + ":" + oldPath).c_str(), 1);
    Engine e;
    e.Set("dir", dir.File(""));
    // A shell would cut these lines at ";" and make a file "made". The expected file "made;x" and
    // the single argument "a b;c" show that the operand arrives whole.
    e.Run("WinExec touch (dir)made;x\nShellExecute (dir)a b;c\nShellExecute x");
    setenv("PATH", oldPath.c_str(), 1);
    // The programs run on their own, so their files are polled for up to 200 times 25
    // milliseconds, 5 seconds in all.
    for (int i = 0; i < 200 && !(std::filesystem::exists(dir.File("made;x")) &&
                                 std::filesystem::exists(dir.File("xdg-open.args")));
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The redirection creates the file before printf fills it, so existing is not yet complete.
    // The pause also gives a wrongly started "ShellExecute x" time to overwrite it with "x|".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(dir.File("made;x")));
    EXPECT_EQ(ReadFile(dir.File("xdg-open.args")), dir.File("a b;c") + "|");
}

}  // namespace
