// Hard copies of a retained drawing list written by our own code: PostScript
// (a page of the list's size in points, one pixel a point) and SVG. Both are
// written to a temporary and renamed into place.
#pragma once

#include <string>

#include "platform/kit/kit.h"

namespace platform::kit {

// The list as drawn on an area of width x height pixels. False with *why
// set when the file cannot be written.
bool write_postscript(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);
bool write_svg(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);

}  // namespace platform::kit
