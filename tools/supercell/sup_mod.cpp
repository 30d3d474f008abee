// Module window_module: screen lines and path splitting.
#include "tools/supercell/sup_mod.h"

#include "platform/realwin/realwin.h"

namespace supercell::window_module {

void mess(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
  n = n == std::string_view::npos ? 0 : n + 1;
  // The cut follows the trim, so a line shortened here can still end in a blank.
  if (n > 132) n = 132;
  realwin::write_scroll_line(main_handle, text.substr(0, n), static_cast<int>(n));
}

void get_name_directory(std::string_view path, std::string& name, std::string& directory) {
  // Whichever separator comes last counts, so mixed paths work: "a\b/c.sat" gives "a\b/" and
  // "c.sat".
  const std::size_t cut = path.find_last_of("\\/");
  std::string dir = cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
  std::string rest(cut == std::string_view::npos ? path : path.substr(cut + 1));
  // For an empty or all-blank rest, npos + 1 wraps to 0 and the whole string is erased.
  rest.erase(rest.find_last_not_of(' ') + 1);
  // The outputs are assigned only now because path may view the string behind either of them.
  directory = std::move(dir);
  name = std::move(rest);
}

}  // namespace supercell::window_module
