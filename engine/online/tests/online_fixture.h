// What the online tests share: a lyric-service simulator over a folder of lyrics, the
// settings pointed at it, recorded message boxes and a real script interpreter.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/online/online_script.h"
#include "engine/settings/settings_state_internal.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "testing/free_port.h"
#include "testing/temp_dir.h"
#include "tools/lyricsim_process.h"
#include "velo/script_engine.h"

namespace velotest {

// A lyric file of n bytes: a time tag, then filler.
inline std::string LyricOfSize(size_t n) {
    std::string text = "[00:01.00]";
    text.resize(n, 'x');
    return text;
}

class OnlineTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY", "VELO_HTTP_TIMEOUT_MS"}) {
            unsetenv(name);
        }
        settings::ResetState();
        settings::Writable().lrclibUrl = "";  // tests that want LRCLIB point it at the simulator
        previousBoxes_ = win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return win::IDOK;
        });
        lyrics.Write("Alpha - Song.lrc", kLyric);
    }
    void TearDown() override {
        win::SetMessageBoxPresenter(previousBoxes_);
        SetOnlineScriptHook(nullptr);
        if (Script()) Script()->lpVtbl->Release(Script());
        Script() = nullptr;
    }

    // Starts the simulator over lyrics, with a fresh request log, and points both
    // services at it.
    void Start(std::vector<std::string> options = {}) {
        sim.reset();
        std::filesystem::remove(log.File("requests"));
        options.insert(options.begin(), {lyrics.path().string(), "--log", log.File("requests")});
        sim = std::make_unique<LyricSim>(options);
        ASSERT_GT(sim->port(), 0);
        SettingsState& s = settings::Writable();
        s.xmlHost = s.queryHost = "127.0.0.1";
        s.xmlPort = s.queryPort = sim->port();
    }
    // Every request the simulator received, heads and bodies.
    std::string Requests() const { return ReadFile(log.File("requests")); }

    // A fresh interpreter holding procedures (script lines), handed to the online
    // sources as the finder would hand over its own.
    IScriptEngine* LoadScript(const std::string& procedures) {
        if (!NewScript()) return nullptr;
        Script()->lpVtbl->LoadFromText(Script(), procedures.c_str(), 1, "");
        return Script();
    }
    // The same with a script file laid out as the engine's own.
    IScriptEngine* LoadScriptFile(const std::string& path) {
        if (!NewScript()) return nullptr;
        Script()->lpVtbl->LoadScript(Script(), path.c_str(), "<search>", "</search>");
        Script()->lpVtbl->LoadProcedures(Script(), "<过程>", "</过程>");
        Script()->lpVtbl->LoadVariables(Script(), "<变量>", "</变量>", "");
        // As the engine's own hook does, each use runs the script's initsmart first.
        SetOnlineScriptHook([] {
            Script()->lpVtbl->CallProc(Script(), "initsmart", "");
            return Script();
        });
        return Script();
    }
    IScriptEngine* NewScript() {
        using NewQuill = int(VELO_STDCALL*)(const char*, void**);
        static HMODULE module = win::LoadLibrary(VELO_BIN_DIR "/vquill2.dll");
        auto factory =
            module ? reinterpret_cast<NewQuill>(win::GetProcAddress(module, "NEW_quill")) : nullptr;
        void* object = nullptr;
        if (factory) factory("uqill", &object);
        Script() = static_cast<IScriptEngine*>(object);
        if (Script()) SetOnlineScriptHook([] { return Script(); });
        return Script();
    }
    static std::string Var(const char* name) {
        const char* value = Script()->lpVtbl->GetVar(Script(), name);
        return value ? value : "";
    }
    static void SetVar(const char* name, const std::string& value) {
        Script()->lpVtbl->SetVar(Script(), name, value.c_str());
    }

    static IScriptEngine*& Script() {
        static IScriptEngine* script = nullptr;
        return script;
    }

    const std::string kLyric = "[ar:Alpha]\n[00:01.00]first line\n[00:02.50]second line\n";
    TempDir lyrics;
    TempDir log;
    std::unique_ptr<LyricSim> sim;
    std::vector<std::string> boxes;

  private:
    win::MessageBoxPresenter previousBoxes_;
};

}  // namespace velotest
