// The words of a program text of the settings (a program with its options),
// for starting it from an argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// Blanks and tabs separate the words, double quotes group (and are
// dropped), "" is an empty word.
std::vector<std::string> command_words(std::string_view text);

}  // namespace platform::os
