// Values given on a host's command line.
#pragma once

#include <string>
#include <vector>

// The decimal integer that is all of text (a sign allowed); false when text is not
// one or does not fit an int.
bool ParseIntArgument(const std::string& text, int& out);

// The value after the option args[i], moving i onto it; false with error set when
// there is none.
bool TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& out,
                     std::string& error);
// The same for a length in milliseconds, which must be a number above 0.
bool TakeLengthValue(const std::vector<std::string>& args, size_t& i, int& out, std::string& error);
