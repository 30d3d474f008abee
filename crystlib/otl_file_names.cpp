// Where the extension of a file's own name starts (see otl_file_names.h).
#include "crystlib/otl_file_names.h"

namespace crystlib::file_names {

std::size_t name_extension_dot(std::string_view path, std::string_view separators) {
  const std::size_t sep = path.find_last_of(separators);
  return path.find('.', sep == std::string_view::npos ? 0 : sep + 1);
}

}  // namespace crystlib::file_names
