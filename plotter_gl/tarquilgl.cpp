// tarquilgl, the newer pattern plotter: the main window and its event loop.
#include <string>
#include <vector>

#include "plotter_gl/tarquilgl_main.h"

int main(int argc, char** argv) {
  return tarquilgl::tarquilgl_main::tarquilgl_main(std::vector<std::string>(argv + 1, argv + argc));
}
