#include <cstdio>

#include "hosts/desktop/tool_commands.h"

int RunPack(const std::vector<std::string>&) {
    fputs("velo: pack is not available yet\n", stderr);
    return 2;
}
