// dll_load, dll_unload, dll_getproc, dll_call: scripts binding exported functions
// of shared libraries under an alias with a declared signature, called via libffi.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"
#include "script/script_hooks.h"

namespace quill {

enum class ReturnKind { Void, Int, String };
enum class ParamKind { Int, String, RefInt };

struct Signature {
    ReturnKind result = ReturnKind::Void;
    bool cConvention = false;  // "c" words: the caller removes the arguments
    std::string symbol;
    std::vector<ParamKind> params;
};

// Words of a signature or argument list: separators end a word unless a blank or
// tab follows them; "\" takes the next byte literally ("n", "r", "t": LF, CR, TAB).
std::vector<std::string> SplitWords(std::string_view text, std::string_view separators);
// "cint name int,string,rint" and the like; false when it is malformed.
bool ParseSignature(std::string_view text, Signature& out);

// Names of the variables that receive string and rint arguments after a call.
std::string ResultVariableName(int position);

// The two tables of one engine object; unloads what it loaded when destroyed.
class LibraryCalls {
  public:
    LibraryCalls() = default;
    LibraryCalls(const LibraryCalls&) = delete;
    LibraryCalls& operator=(const LibraryCalls&) = delete;
    ~LibraryCalls() { UnloadAll(); }

    // Each returns false when the line fails (an empty operand).
    bool Load(std::string_view operand, const ScriptHooks& hooks);
    bool Unload(std::string_view operand, const ScriptHooks& hooks);
    bool GetProc(std::string_view operand, const ScriptHooks& hooks);
    bool Call(std::string& current, std::string_view operand, const ScriptHooks& hooks);

    void UnloadAll();

    size_t LibraryCount() const { return libraries_.size(); }
    size_t ProcedureCount() const { return procedures_.size(); }

  private:
    struct Library {
        std::string name;  // upper case
        HMODULE handle;
    };
    struct Procedure {
        std::string library;
        std::string key;  // library + "_" + alias
        Signature signature;
        void* address;
    };

    const Library* FindLibrary(std::string_view name) const;
    const Procedure* FindProcedure(std::string_view key) const;
    void UnloadLibrary(const std::string& name);

    std::vector<Library> libraries_;
    std::vector<Procedure> procedures_;
};

}  // namespace quill
