// The built-in players of `velo play`: a clock that reports positions on a 100 ms
// timer, and the scripted mode that reports given positions and prints what the
// lyric window then shows.
#pragma once

#include "hosts/common/engine_binding.h"
#include "hosts/desktop/play_options.h"

int RunClockPlayer(EngineBinding& binding, const PlayOptions& options);
int RunScriptedPlayer(EngineBinding& binding, const PlayOptions& options);
