// Test support: an IScriptEngine made by NEW_quill, used only through its slots,
// a recorder of message boxes, and files in a temporary folder.
#pragma once

#include <string>
#include <vector>

#include "platform/win/message_box.h"
#include "testing/temp_dir.h"
#include "velo/script_engine.h"

namespace quilltest {

class Engine {
  public:
    Engine() { NEW_quill("uqill", reinterpret_cast<void**>(&e_)); }
    ~Engine() {
        if (e_) e_->lpVtbl->Release(e_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    IScriptEngine* get() const { return e_; }
    const IScriptEngineVtbl& q() const { return *e_->lpVtbl; }

    // Procedures from text, as LoadFromText with the procedures flag.
    void Procedures(const std::string& text) { q().LoadFromText(e_, text.c_str(), 1, ""); }
    std::string Call(const std::string& name, const std::string& arg = "") {
        return q().CallProc(e_, name.c_str(), arg.c_str());
    }
    // Runs body as the procedure "t".
    std::string Run(const std::string& body, const std::string& arg = "") {
        Procedures("sub: t\n" + body + "\nend;\n");
        return Call("t", arg);
    }
    void Set(const std::string& name, const std::string& value) {
        q().SetVar(e_, name.c_str(), value.c_str());
    }
    std::string Get(const std::string& name) { return q().GetVar(e_, name.c_str()); }

  private:
    IScriptEngine* e_ = nullptr;
};

// Records every message box while it lives and answers each with OK.
class BoxRecorder {
  public:
    BoxRecorder() {
        previous_ = win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& r) {
            boxes.push_back(r);
            return win::IDOK;
        });
    }
    ~BoxRecorder() { win::SetMessageBoxPresenter(previous_); }
    std::vector<win::MessageBoxRequest> boxes;

  private:
    win::MessageBoxPresenter previous_;
};

using velotest::ReadFile;
using velotest::TempDir;

}  // namespace quilltest
