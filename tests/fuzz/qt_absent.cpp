// The fuzz targets of the windowed programs run on the script backend only:
// the kit's choice of the Qt backend gives the script backend here, so that
// the instrumented kit is linked without Qt. The pictures Qt would render
// (bitmaps and PDF pages) fail as a renderer that cannot write would.
#include "platform/kit/backends.h"
#include "platform/qt/qt_render.h"

namespace platform::kit {
std::unique_ptr<backend> make_qt_backend() { return make_script_backend(); }
}  // namespace platform::kit

namespace platform::qt {
bool render_image(const kit::drawable&, int, int, const std::string&, const char*) { return false; }
bool render_pdf(const kit::drawable&, int, int, const std::string&) { return false; }
}  // namespace platform::qt
