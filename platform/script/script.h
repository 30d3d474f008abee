// The headless backend for tests: installed in-process with its answers, its
// log read back afterwards.
#pragma once

#include <string>
#include <vector>

namespace platform::script {

// Starts the kit afresh on the script backend with these answers and events
// (one script line each; see platform/kit/kit.h for the lines).
void install(const std::vector<std::string>& answers = {});
// More answers at the end of the queue.
void add_answers(const std::vector<std::string>& answers);
// The log so far, one call a line.
const std::vector<std::string>& log();
void clear_log();
// How many answers are still queued.
size_t answers_left();
// Ends the kit: every window is forgotten.
void uninstall();

}  // namespace platform::script
