#include <cstdio>

#include "hosts/desktop/tool_commands.h"

int RunFind(const std::vector<std::string>&) {
    fputs("velo: find is not available yet\n", stderr);
    return 2;
}
