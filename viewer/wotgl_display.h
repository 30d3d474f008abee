// The OpenGL state of the viewer's drawing area and the redraw of one frame:
// background, lamp, material, the square viewport with its pan offset, the
// orthographic projection with its zoom, the scene turned about its centre,
// and the calls of the scene's main lists in drawing order.
#pragma once

#include <array>
#include <optional>

namespace viewer::wotgl_display {

using colour4 = std::array<float, 4>;

inline std::optional<std::array<int, 2>> current_centroffset;  // pixels, x to the right, y upwards
inline std::optional<double> current_zoomfactor;
inline int current_screen_width = 0, current_screen_height = 0;
inline colour4 background_colour{0, 0, 0, 1};
inline std::array<float, 4> lamp_position{0, 0, 50, 0};
inline colour4 lamp_colour{0.9f, 0.9f, 0.9f, 1.0f};
inline constexpr colour4 lamp_ambient{0.05f, 0.05f, 0.05f, 1.0f};
inline colour4 specular_colour{1, 1, 1, 1};
inline int shininess = 80;

void display_init();
void display();
// Pointer positions before and after a move, in pixels with y downwards.
void calculate_offset(int x0, int y0, int x1, int y1);
// The viewport of the frame: lower left corner and side.
std::array<int, 3> frame_viewport();
// Back to the start state (a new GL table, a test).
void reset_display();

}  // namespace viewer::wotgl_display
