// scrivel: the control-file editor.
#include <string>
#include <vector>

#include "editor/scrivel_main.h"

// Passes the arguments without the program name; scrivel_main's result becomes the exit status.
int main(int argc, char** argv) {
  return scrivel::scrivel_initialize::scrivel_main(std::vector<std::string>(argv + 1, argv + argc));
}
