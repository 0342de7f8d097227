// ScriptHooks over a plain map, for testing statements without an interpreter.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "script/script_hooks.h"

namespace quill {

struct FakeHooks {
    std::map<std::string, std::string, std::less<>> vars;
    std::vector<std::string> console;
    ScriptHooks hooks;

    FakeHooks(const FakeHooks&) = delete;  // the hooks point at this object
    FakeHooks& operator=(const FakeHooks&) = delete;
    FakeHooks() {
        hooks.setVar = [this](std::string_view n, std::string_view v) {
            vars[std::string(n)] = std::string(v);
        };
        // (name) anywhere expands to the variable; enough of the evaluator here.
        hooks.evaluate = [this](std::string_view text) {
            std::string out;
            for (size_t i = 0; i < text.size(); ++i) {
                const size_t close = text.find(')', i);
                if (text[i] == '(' && close != std::string_view::npos) {
                    auto it = vars.find(text.substr(i + 1, close - i - 1));
                    if (it != vars.end()) out += it->second;
                    i = close;
                } else {
                    out += text[i];
                }
            }
            return out;
        };
        hooks.console = [this](std::string_view line) { console.emplace_back(line); };
    }
};

}  // namespace quill
