/*
 * Lets scripts load shared libraries, bind their functions under aliases and call them through
 * libffi. A script must load, then bind, then call: loading records a handle, binding parses the
 * signature and stores the symbol's address under a library and alias key, and calling converts
 * the arguments as that signature says. Results return through the current value and the numbered
 * result variables. Unloading a library drops its bindings first, so no stored address outlives
 * its library. Only an empty operand fails the line; other errors return true.
 */
#include "script/library_calls.h"

#include <ffi.h>
#include <strings.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "script/builtin_text.h"

namespace quill {

namespace {

// A string argument carries at most 1019 bytes plus its zero. 1020 is also a multiple of 4, so a
// rint placed at the start of any slot is aligned for a 32-bit integer.
constexpr size_t kSlotBytes = 1020;
// Also fixes how many result variables a call sets, p0 to p5.
constexpr size_t kMaxParams = 6;

// The "c" words differ from the plain ones only in cConvention, which AbiFor heeds on 32-bit x86
// alone.
constexpr struct {
    std::string_view word;
    ReturnKind kind;
    bool c;
} kReturnWords[] = {
    {"void", ReturnKind::Void, false},     {"cvoid", ReturnKind::Void, true},
    {"int", ReturnKind::Int, false},       {"cint", ReturnKind::Int, true},
    {"string", ReturnKind::String, false}, {"cstring", ReturnKind::String, true},
};

constexpr struct {
    std::string_view word;
    ParamKind kind;
} kParamWords[] = {
    {"int", ParamKind::Int}, {"string", ParamKind::String}, {"rint", ParamKind::RefInt}};

bool SameWord(std::string_view a, std::string_view b) {
    // string_view data need not end in a zero, so the sizes are compared first and then bound the
    // comparison.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string UpperName(const ScriptHooks& hooks, std::string_view text) {
    return UpperAscii(hooks.evaluate(text));
}

// Cuts at the first blank: the trimmed parts before and after it.
bool CutAtBlank(std::string_view text, std::string_view& head, std::string_view& tail) {
    // Only a space cuts, not a tab. The parts are views into text, which must outlive them; on
    // false both are left unset.
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return false;
    head = Trim(text.substr(0, blank));
    tail = Trim(text.substr(blank + 1));
    return true;
}

ffi_abi AbiFor(const Signature& sig) {
#if defined(__i386__)
    // With stdcall the called function removes its arguments from the stack; the wrong choice here
    // would leave the stack pointer off after the call. On other targets both kinds of word use
    // the default convention.
    if (!sig.cConvention) return FFI_STDCALL;
#endif
    (void)sig;
    return FFI_DEFAULT_ABI;
}

}  // namespace

// The separators decide how blanks act. With " \t," the text "int, rint" gives two words: the
// comma is dropped and the blank cuts. With "," alone, "1, 2" stays the single word "1 2", while
// "1,2" gives two.
std::vector<std::string> SplitWords(std::string_view text, std::string_view separators) {
    std::vector<std::string> words;
    std::string word;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the separators, so "\," puts a comma into the word. A lone backslash at
        // the end of the text vanishes.
        if (escaped) {
            word += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (separators.find(c) != std::string_view::npos) {
            // A separator followed by a blank or tab is dropped, so runs count once.
            if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) continue;
            words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is cleared before the next word
            // starts.
            word.clear();
        } else {
            word += c;
        }
    }
    // An empty word at the end is dropped but one in the middle is kept: "5,,7" gives three words,
    // "5," only one.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Works on a local Signature and moves it to out at the end, so a rejected text leaves out
// unchanged. "cint add int,rint" gives an Int result, the C convention, symbol "add" and the
// parameters Int and RefInt.
bool ParseSignature(std::string_view text, Signature& out) {
    const std::vector<std::string> words = SplitWords(text, " \t,");
    if (words.size() < 2 || words[1].empty()) return false;
    Signature sig;
    bool known = false;
    for (const auto& r : kReturnWords) {
        if (SameWord(words[0], r.word)) {
            sig.result = r.kind;
            sig.cConvention = r.c;
            known = true;
        }
    }
    if (!known) return false;
    // The symbol keeps its case because exported names are matched exactly; only the type words
    // ignore it.
    sig.symbol = words[1];
    for (size_t i = 2; i < words.size(); ++i) {
        known = false;
        for (const auto& p : kParamWords) {
            if (SameWord(words[i], p.word)) {
                sig.params.push_back(p.kind);
                known = true;
            }
        }
        // One unknown type word rejects the whole signature. The number of parameters is not
        // limited here; Call refuses more than kMaxParams.
        if (!known) return false;
    }
    out = std::move(sig);
    return true;
}

std::string ResultVariableName(int position) {
    return "System.Core.Dll.p" + std::to_string(position);
}

// Expects the name already in upper case. The pointer leads into the vector, so it is good only
// until the table next changes.
const LibraryCalls::Library* LibraryCalls::FindLibrary(std::string_view name) const {
    for (const auto& lib : libraries_) {
        if (lib.name == name) return &lib;
    }
    return nullptr;
}

const LibraryCalls::Procedure* LibraryCalls::FindProcedure(std::string_view key) const {
    for (const auto& proc : procedures_) {
        if (proc.key == key) return &proc;
    }
    return nullptr;
}

void LibraryCalls::UnloadLibrary(const std::string& name) {
    // Bindings go before the handle is freed, since their addresses point into that library.
    std::erase_if(procedures_, [&](const Procedure& p) { return p.library == name; });
    for (auto it = libraries_.begin(); it != libraries_.end(); ++it) {
        if (it->name == name) {
            win::FreeLibrary(it->handle);
            libraries_.erase(it);
            // Leaving at once is needed because erase invalidates the iterator, and enough because
            // Load keeps names unique.
            return;
        }
    }
}

// Each turn removes the front entry, so the loop ends. The name is passed as a copy so that it
// doesn't refer into the entry being erased.
void LibraryCalls::UnloadAll() {
    while (!libraries_.empty()) UnloadLibrary(std::string(libraries_.front().name));
    procedures_.clear();
}

// dll_load NAME
bool LibraryCalls::Load(std::string_view operand, const ScriptHooks& hooks) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    // The table knows libraries by their upper-case name, as the case-blind file
    // system did; loading uses the name as written, since Linux names keep case.
    const std::string asWritten = hooks.evaluate(operand);
    const std::string name = UpperAscii(asWritten);
    // A second load opens no second handle, so the single free in UnloadLibrary balances it. Names
    // differing only in ASCII case count as one library.
    if (FindLibrary(name)) {
        hooks.console("Dll: " + name + "  已经载入了!");
        return true;
    }
    HMODULE handle = win::LoadLibrary(asWritten.c_str());
    if (!handle) {
        hooks.console("Dll: " + name + " 载入失败!");
        return true;
    }
    hooks.console("Dll: " + name + " 载入成功!");
    libraries_.push_back({name, handle});
    return true;
}

// dll_unload NAME
bool LibraryCalls::Unload(std::string_view operand, const ScriptHooks& hooks) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    // A name that isn't loaded is passed over without a message.
    UnloadLibrary(UpperName(hooks, operand));
    return true;
}

// dll_getproc LIB ALIAS SIGNATURE
bool LibraryCalls::GetProc(std::string_view operand, const ScriptHooks& hooks) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    const std::string syntaxError = " *** DllProc: dll_getproc  :: 语法错误!";
    std::string_view libText, rest;
    if (!CutAtBlank(operand, libText, rest)) {
        hooks.console(syntaxError);
        return true;
    }
    const std::string lib = UpperName(hooks, libText);
    // The rest is evaluated whole before it is cut, so one variable can supply both alias and
    // signature; each piece is then evaluated again. aliasText and sigText point into restValue,
    // which must stay alive.
    const std::string restValue = hooks.evaluate(rest);
    std::string_view aliasText, sigText;
    if (!CutAtBlank(Trim(restValue), aliasText, sigText)) {
        hooks.console(syntaxError);
        return true;
    }
    const std::string alias = hooks.evaluate(aliasText);
    const std::string sigValue = hooks.evaluate(sigText);
    // The library part is upper case and the alias keeps its case: library "libm.so" with alias
    // "Cos" gives "LIBM.SO_Cos".
    const std::string key = lib + "_" + alias;
    // The first binding stays. To give an alias another signature, the script must unload the
    // library first, which drops its bindings.
    if (FindProcedure(key)) {
        hooks.console("Dll: " + lib + "::" + alias + " 已经取得了!");
        return true;
    }
    Signature sig;
    if (!ParseSignature(sigValue, sig)) {
        hooks.console("Dll: " + lib + " ::" + alias + " PROC load 格式错误!");
        return true;
    }
    const Library* library = FindLibrary(lib);
    if (!library) return true;
    void* address = win::GetProcAddress(library->handle, sig.symbol.c_str());
    if (!address) {
        hooks.console("Dll: " + lib + " ::" + alias + " PROC load 错误!");
        return true;
    }
    procedures_.push_back({lib, key, std::move(sig), address});
    return true;
}

// dll_call LIB ALIAS [ARGS]
bool LibraryCalls::Call(std::string& current, std::string_view operand, const ScriptHooks& hooks) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    const size_t blank = operand.find(' ');
    // A library without an alias ends the statement with current untouched, whereas the later
    // error exits clear it.
    if (blank == std::string_view::npos) return true;
    const std::string lib = UpperName(hooks, operand.substr(0, blank));
    const std::string_view rest = Trim(operand.substr(blank + 1));
    std::string_view aliasText = rest, args;
    if (const size_t b = rest.find(' '); b != std::string_view::npos) {
        aliasText = rest.substr(0, b);
        args = Trim(rest.substr(b + 1));
    }
    if (aliasText.empty()) return true;
    const std::string alias = hooks.evaluate(aliasText);
    const std::string who = " *** DllProc: " + lib + " ::" + alias;

    const Procedure* proc = FindProcedure(lib + "_" + alias);
    if (!proc) {
        hooks.console(who + " PROC 不存在!");
        current.clear();
        return true;
    }
    // Evaluating the arguments may run procedures that change the tables, so the
    // binding is copied now and looked up again right before the call.
    const std::string key = proc->key;
    const Signature sig = proc->signature;
    // Splitting comes before evaluation, so a comma inside an expanded value does not create
    // another argument. Empty args give no items, which suits a function without parameters.
    const std::vector<std::string> items = SplitWords(args, ",");
    if (items.size() != sig.params.size()) {
        hooks.console(who + " 参数表错误");
        current.clear();
        return true;
    }
    // The arrays below hold kMaxParams entries, so this test must come before the loop that fills
    // them.
    if (sig.params.size() > kMaxParams) {
        hooks.console(who + " 参数太多。。");
        current.clear();
        return true;
    }

    // Every slot starts cleared, so a function that reads past what was passed
    // finds zero bytes; a string slot always ends in a zero byte.
    alignas(8) std::array<std::array<char, kSlotBytes>, kMaxParams> slots{};
    std::array<int32_t, kMaxParams> ints{};
    std::array<void*, kMaxParams> pointers{};
    std::array<ffi_type*, kMaxParams> types{};
    // libffi takes the address of each argument value. For a pointer argument that is the address
    // of pointers[k], not of the slot, and all these arrays must live until ffi_call returns.
    std::array<void*, kMaxParams> values{};
    for (size_t k = 0; k < sig.params.size(); ++k) {
        const std::string value = hooks.evaluate(items[k]);
        switch (sig.params[k]) {
            case ParamKind::Int:
                ints[k] = ParseInt32(value);
                types[k] = &ffi_type_sint32;
                values[k] = &ints[k];
                break;
            case ParamKind::String: {
                // The slot's limit never cuts a character in half.
                const std::string_view text(value.data(),
                                            win::Utf8PrefixLength(value, kSlotBytes - 1));
                memcpy(slots[k].data(), text.data(), text.size());
                pointers[k] = slots[k].data();
                types[k] = &ffi_type_pointer;
                values[k] = &pointers[k];
                break;
            }
            case ParamKind::RefInt: {
                const int32_t n = ParseInt32(value);
                // The function receives the slot's address and may change the number there; it is
                // read back after the call.
                memcpy(slots[k].data(), &n, sizeof n);
                pointers[k] = slots[k].data();
                types[k] = &ffi_type_pointer;
                values[k] = &pointers[k];
                break;
            }
        }
    }

    proc = FindProcedure(key);
    // An argument may have unloaded the library while it was evaluated; calling the old address
    // would then jump into unmapped code.
    if (!proc) {
        hooks.console(who + " PROC 不存在!");
        current.clear();
        return true;
    }

    ffi_type* resultType = sig.result == ReturnKind::Void  ? &ffi_type_void
                           : sig.result == ReturnKind::Int ? &ffi_type_sint32
                                                           : &ffi_type_pointer;
    ffi_cif cif;
    // The cif keeps the pointer to types instead of copying the array, so types must remain valid
    // through ffi_call.
    if (ffi_prep_cif(&cif, AbiFor(sig), static_cast<unsigned>(sig.params.size()), resultType,
                     types.data()) != FFI_OK) {
        hooks.console(who + " 参数表错误");
        current.clear();
        return true;
    }
    // Large enough for any return kind, as libffi requires.
    union {
        ffi_sarg integer;
        void* pointer;
    } ret{};
    ffi_call(&cif, FFI_FN(proc->address), &ret, values.data());

    switch (sig.result) {
        case ReturnKind::Void:
            current.clear();
            break;
        case ReturnKind::Int:
            // libffi widens a small integer result to ffi_sarg, so it is read at that width and
            // cut back to 32 bits.
            current = std::to_string(static_cast<int32_t>(ret.integer));
            break;
        case ReturnKind::String:
            // The text is copied and the returned pointer is not freed, so its memory stays the
            // library's concern. Null gives "".
            current = ret.pointer ? static_cast<const char*>(ret.pointer) : "";
            break;
    }

    // Covers all six positions, not just those passed, so values from an earlier call with more
    // arguments are reset. After a call with "rint,int", p0 holds the number written back and p1
    // to p5 are "".
    for (size_t k = 0; k < kMaxParams; ++k) {
        std::string value;
        if (k < sig.params.size() && sig.params[k] == ParamKind::String) {
            // The function may have overwritten the closing zero, so the search for the end stops
            // at the slot's size.
            value.assign(slots[k].data(), strnlen(slots[k].data(), kSlotBytes));
        } else if (k < sig.params.size() && sig.params[k] == ParamKind::RefInt) {
            int32_t n = 0;
            memcpy(&n, slots[k].data(), sizeof n);
            value = std::to_string(n);
        }
        hooks.setVar(ResultVariableName(static_cast<int>(k)), value);
    }
    return true;
}

}  // namespace quill
