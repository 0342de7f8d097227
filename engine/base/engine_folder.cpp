/*
 * Asks once for the path of the library holding this code, then hands out copies of it up to the
 * last slash.
 */
#include "engine/base/engine_folder.h"

#include "platform/win/module.h"

std::string EngineFolder() {
    // Any address inside the library names it.
    static const std::string folder = [] {
        const std::string self =
            win::ModuleFileNameOf(reinterpret_cast<const void*>(&EngineFolder));
        const auto cut = self.rfind('/');
        return cut == std::string::npos ? std::string() : self.substr(0, cut);
    }();
    return folder;
}
