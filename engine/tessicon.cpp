// tessicon: the console build of the engine. Reads the command line, runs the
// entry and turns a stop into the exit status (0 at the normal end, 1 after a
// fatal condition).
#include <exception>
#include <iostream>
#include <string_view>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"

int main(int argc, char** argv) {
  namespace t2k = engine::tessival_2k;
  for (int i = 1; i < argc; ++i) t2k::program_arguments.emplace_back(argv[i]);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "tessicon " << t2k::tessival_version << "\n";
    return 0;
  }
  int status = 0;
  try {
    t2k::tessicon();
  } catch (const crystlib::program_stop& stop) {
    engine::tessival_inout::mess_cons(stop.what());
    status = stop.status();
  } catch (const std::exception& e) {
    engine::tessival_inout::mess_cons(std::string(" => Internal error: ") + e.what());
    status = 1;
  }
  crystlib::units::close_all();
  return status;
}
