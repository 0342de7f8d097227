// The least a C++ program of ours pays to start: the C++ runtime loaded and relocated,
// linked as velo is. bench/play_startup.py runs it beside velo and /bin/true.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string name(argc > 0 ? argv[0] : "");
    std::printf("%zu\n", name.size());
    return 0;
}
