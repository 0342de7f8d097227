/*
 * Looks up the follow command's entry function in its module at the moment the command is used,
 * and passes it the arguments as a C array together with the path of the module that holds
 * RunFollow.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/desktop/follow_module.h"
#include "hosts/desktop/own_module.h"
#include "hosts/desktop/tool_commands.h"
#include "platform/win/module.h"

int RunFollow(const std::vector<std::string>& args) {
    using Entry = int (*)(int, const char* const*, const char*);
    // Nothing is routed yet, so the loader's reason goes to standard error.
    const auto entry = reinterpret_cast<Entry>(OwnModuleFunction(
        VELO_FOLLOW_MODULE, VELO_FOLLOW_ENTRY, reinterpret_cast<const void*>(&RunFollow)));
    if (!entry) {
        fprintf(stderr, "velo: %s could not be loaded, and velo follow needs it\n",
                VELO_FOLLOW_MODULE);
        return 1;
    }
    std::vector<const char*> argv;
    // The pointers borrow from args, which outlives the call. The closing null is not counted in
    // the size passed on.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const std::string program = win::ModuleFileNameOf(reinterpret_cast<const void*>(&RunFollow));
    return entry(static_cast<int>(args.size()), argv.data(), program.c_str());
}
