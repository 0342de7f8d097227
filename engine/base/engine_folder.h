// The folder the engine library was loaded from, where its resources (the logo, the
// script) and its companion programs (the tag fixer) lie.
#pragma once

#include <string>

// Without a trailing slash; empty when the library's own path can't be told.
std::string EngineFolder();
