#include <cstdio>

#include "hosts/desktop/tool_commands.h"

int RunFollow(const std::vector<std::string>&) {
    fputs("velo: follow is not available yet\n", stderr);
    return 2;
}
