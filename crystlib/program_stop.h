// The one way a program of the suite stops before its normal end: a fatal
// condition throws program_stop; each program's main catches it, writes the
// message, closes its files and exits with the given status (1 by default).
#pragma once

#include <stdexcept>
#include <string>

namespace crystlib {

class program_stop : public std::runtime_error {
 public:
  explicit program_stop(const std::string& message, int status = 1)
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace crystlib
