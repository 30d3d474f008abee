// A program for the tests of program starting: writes its working directory
// and its arguments to the file named by its second argument (when given),
// then exits with the status given as its first argument.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  if (argc > 2) {
    std::ofstream out(argv[2]);
    char buf[4096];
    out << (::getcwd(buf, sizeof buf) ? buf : "?") << '\n';
    for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
  }
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
