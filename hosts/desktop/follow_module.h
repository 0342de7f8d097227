// velofollow.so: `velo follow`, kept apart from velo with QtDBus and the rest of Qt it
// needs, so that velo's other commands start without loading them. velo loads it from
// its own folder when the command is follow (follow_on_use.cpp).
#pragma once

#define VELO_FOLLOW_MODULE "velofollow.so"
#define VELO_FOLLOW_ENTRY "velo_follow"

// The command with its arguments after "follow"; program is velo's own file, which the
// autostart entry runs. Returns the exit code.
extern "C" __attribute__((visibility("default"))) int velo_follow(int argc, const char* const* argv,
                                                                  const char* program);
