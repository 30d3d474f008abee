// A program for the tests of the plotter's program starts. It appends to the
// file named by $RECORD_FILE one block: "run <its name>", "cwd <working
// directory>", "arg <argument>" for each argument, and "stdin empty" when its
// standard input is at its end at once (else "stdin open"). When
// $RECORD_WRITE names a file it writes $RECORD_TEXT there ("|" separates
// lines); when $RECORD_COPY holds "from|to" it copies that file. It exits
// with the status $RECORD_STATUS (0 when unset).
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

int main(int argc, char** argv) {
  const std::string record = env("RECORD_FILE");
  if (!record.empty()) {
    std::ofstream out(record, std::ios::app);
    char buf[4096];
    const std::string self = argv[0];
    out << "run " << self.substr(self.find_last_of('/') + 1) << '\n';
    out << "cwd " << (::getcwd(buf, sizeof buf) ? buf : "?") << '\n';
    for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << '\n';
    pollfd p{0, POLLIN, 0};
    bool empty = false;
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP))) empty = ::read(0, buf, 1) == 0;
    out << (empty ? "stdin empty" : "stdin open") << '\n';
  }
  if (const std::string w = env("RECORD_WRITE"); !w.empty()) {
    std::ofstream f(w);
    std::string t = env("RECORD_TEXT");
    for (char& c : t)
      if (c == '|') c = '\n';
    f << t << '\n';
  }
  if (const std::string c = env("RECORD_COPY"); !c.empty()) {
    const std::size_t bar = c.find('|');
    std::ifstream in(c.substr(0, bar), std::ios::binary);
    std::ofstream out(c.substr(bar + 1), std::ios::binary);
    out << in.rdbuf();
  }
  const std::string s = env("RECORD_STATUS");
  return s.empty() ? 0 : std::atoi(s.c_str());
}
