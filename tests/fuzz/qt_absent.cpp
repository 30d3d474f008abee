// The fuzz targets of the windowed programs run on the script backend only:
// the kit's choice of the Qt backend gives the script backend here, so that
// the instrumented kit is linked without Qt.
#include "platform/kit/backends.h"

namespace platform::kit {
std::unique_ptr<backend> make_qt_backend() { return make_script_backend(); }
}  // namespace platform::kit
