// Whole numbers given on a host's command line.
#pragma once

#include <string>

// The decimal integer that is all of text (a sign allowed); false when text is not
// one or does not fit an int.
bool ParseIntArgument(const std::string& text, int& out);
