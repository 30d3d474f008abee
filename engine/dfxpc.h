// The console engine's entry: the command line (or the prompts), the choice
// between a single run and sequential mode, the log file, the banner, and the
// loop that lets an interactive user run the same job again or another one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::tessival_2k {

// This project's version, shown in the banners and by "tessicon --version".
inline constexpr std::string_view tessival_version = "0.1.0";

// The program's arguments (without the program name), as main received them.
inline std::vector<std::string> program_arguments;

// The arguments joined by single blanks, each argument holding a blank
// wrapped in double quotes, cut at the length of the command text (256 for the
// engine). command and length are optional outputs.
void get_command(std::string* command, int* length = nullptr, int max_length = 256);
// The eight banner lines through mess_cons.
void header();
// The boxed title line of the banner (66 characters).
std::string title_line();

// The main program of tessicon. Returns at the normal end; a stop throws
// crystlib::program_stop.
void tessicon();

}  // namespace engine::tessival_2k
