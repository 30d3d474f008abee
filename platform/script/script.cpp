// In-process installation of the script backend (see script.h).
#include "platform/script/script.h"

#include "platform/kit/backends.h"

namespace platform::script {

// Tests drive the kit through one shared kit object that holds both the answer queue and the log;
// install shuts the old kit down before putting in the new backend, then queues the answers last.
void install(const std::vector<std::string>& answers) {
  kit::shutdown();
  kit::install(kit::make_script_backend());
  kit::kit().script.add_lines(answers);
}

void add_answers(const std::vector<std::string>& answers) { kit::kit().script.add_lines(answers); }
const std::vector<std::string>& log() { return kit::kit().log; }
void clear_log() { kit::kit().log.clear(); }
size_t answers_left() { return kit::kit().script.size(); }
void uninstall() { kit::shutdown(); }

}  // namespace platform::script
