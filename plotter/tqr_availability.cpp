// Which commands of the older plotter can be used for the data shown: the
// rules that modification_menus applies in order after every change of the
// loaded data or of the plot kind (one row a step: when it acts, the
// targets, the state it gives), the state without data that
// redefinition_menus restores at a Reset, and the emptying of the window.
#include <vector>

#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::main_window {

namespace tp = tarquil::tarquil_params;

namespace {

constexpr int E = 0, G = 1, C = realwin::MENU_CHECKED;

// Targets that carry no identifier: the submenus by their captions, and the
// profile-fit button of the powder tool bar.
enum : int {
  sub_save_data = -1,
  sub_save_graphics = -2,
  sub_export = -3,
  sub_points_save_as = -4,
  sub_smoothing = -5,
  fit_button = -10
};

const char* submenu_caption(int target) {
  switch (target) {
    case sub_save_data: return "save data as ...";
    case sub_save_graphics: return "save graphics &as";
    case sub_export: return "&Export graphics";
    case sub_points_save_as: return "Save &as ...";
    case sub_smoothing: return "&Smoothing";
    default: return "";
  }
}

void apply(int target, int state) {
  if (target > 0) {
    realwin::update_menu_item(target, state);
  } else if (target == fit_button) {
    set_profile_fit_button(state == G ? realwin::TOOLBAR_HIDDEN : realwin::TOOLBAR_ENABLED);
  } else {
    realwin::update_submenu_state(submenu_caption(target), state);
  }
}

int on(bool b) { return b ? E : G; }

// The kinds of data and plot the rules read.
bool any() { return tp::Npat >= 1; }
bool always() { return true; }
bool no_mic() { return !tp::mic_plot; }
bool one_plotted() { return tp::nb_pattern_to_plot == 1; }
bool f2_against_f2() { return tp::ZV_Xtal && !tp::sintheta_plot; }

struct rule_row {
  int rule;               // the rule's number
  bool (*applies)();      // when the step acts
  std::vector<int> targets;
  int (*state)();         // the state it gives
};

// clang-format off
const std::vector<rule_row>& rules() {
  static const std::vector<rule_row> table = {
    {1, any, {111, 112, sub_save_data, sub_save_graphics, sub_export, 115, 116, 117, 118, 16385,
              1131, 1132, 1133, 1134, 1141, 1142, 1191, 1192, 1193}, [] { return E; }},
    {1, any, {112}, [] { return on(tp::sup == 1 || one_plotted()); }},
    // The scans of a UXD file alone are saved one by one: the curves of a
    // profile file or other patterns are not scans.
    {1, any, {1134}, [] { return on(tp::data_file(1).format == 9 || tp::data_file(1).format == 56); }},
    {2, [] { return !(one_plotted() && tp::data_2theta && tp::X_space == 1); }, {1132, 1133}, [] { return G; }},
    {3, [] { return tp::Npat > 1; }, {108}, [] { return E; }},
    {4, [] { return tp::zelfit_calcul; }, {1141, 1142}, [] { return E; }},
    {5, [] { return tp::multi_counter_data; }, {109}, [] { return E; }},
    {5, [] { return tp::multi_counter_data; }, {108}, [] { return on(tp::nb_section_to_plot == 1); }},
    {6, any, {201, 202, 207}, [] { return E; }},
    {6, any, {210, 211, 212, 213}, [] { return on(tp::X_space == 1); }},
    {7, [] { return tp::Npat >= 2; }, {203, 2051, 2052, 2053, 2054}, [] { return E; }},
    {7, [] { return tp::Npat >= 2; }, {2055}, [] { return on(!(tp::prf_plot || tp::zlf_plot)); }},
    {8, always, {204}, [] { return E; }},
    {9, always, {207}, [] { return on(!(tp::prf_plot || tp::multi_counter_data)); }},
    {10, always, {210}, [] { return on(!tp::prf_plot); }},
    {11, always, {302, 303, 304, 305, 306, 307, 3084, 3011, 3012, 3013}, [] { return E; }},
    {12, no_mic, {401, 402, 403, 404, 405, 406, 407, 408, sub_points_save_as, 4091, 4092, 4093, 4094, 4095},
     [] { return E; }},
    {12, [] { return no_mic() && tp::Npat != 1; }, {401}, [] { return G; }},
    {12, no_mic, {410, 411, 412}, [] { return on(tp::peak_search || tp::background_search); }},
    {13, always, {501}, [] { return on(!tp::prf_plot); }},
    {14, [] { return no_mic() && f2_against_f2(); }, {502, 503, 504, 505, 506}, [] { return G; }},
    {14, [] { return no_mic() && !f2_against_f2() && tp::X_space == 1; }, {502, 503, 504, 505, 506}, [] { return E; }},
    {14, [] { return no_mic() && one_plotted() && tp::data_2theta; }, {511}, [] { return E; }},
    {14, [] { return no_mic() && !one_plotted(); }, {511}, [] { return G; }},
    {15, [] { return tp::WHP_plot; }, {507, 510}, [] { return G; }},
    {15, [] { return tp::WHP_plot; }, {509}, [] { return E; }},
    {15, [] { return tp::WHP_plot && one_plotted(); }, {508}, [] { return E; }},
    {15, [] { return !tp::WHP_plot && tp::ASS_plot; }, {507}, [] { return E; }},
    {15, [] { return !tp::WHP_plot && tp::ASS_plot; }, {508, 509}, [] { return G; }},
    {15, [] { return !tp::WHP_plot && tp::ASS_plot && one_plotted(); }, {510}, [] { return E; }},
    {16, no_mic, {601, 603}, [] { return on(tp::nb_pattern_to_plot >= 2); }},
    {16, no_mic, {602}, [] { return on(tp::nb_pattern_to_plot == 2); }},
    {16, no_mic, {604, 607, 608}, [] { return E; }},
    {16, [] { return no_mic() && one_plotted(); }, {605, sub_smoothing, 6061, 6062, 609, 610, 611, fit_button},
     [] { return E; }},
    {16, [] { return no_mic() && one_plotted() && !tp::pattern_file_data && tp::X_space != 1 && tp::X_space != 6 &&
                     tp::X_space != 7; }, {611, fit_button}, [] { return G; }},
    {16, [] { return no_mic() && one_plotted(); }, {615, 616}, [] { return E; }},
    {16, [] { return no_mic() && !one_plotted(); }, {605, sub_smoothing, 609, 610, 611, fit_button, 615, 616},
     [] { return G; }},
    {16, no_mic, {612}, [] { return on(tp::zlf_plot || tp::zelfit_calcul); }},
    {16, no_mic, {620}, [] { return G; }},
    {17, [] { return tp::mic_plot; }, {620}, [] { return on(tp::Npat == 1); }},
    {18, [] { return tp::prf_plot; }, {701, 702, 703, 704}, [] { return E; }},
    {18, [] { return tp::prf_plot; }, {705}, [] { return on(f2_against_f2()); }},
    {19, always, {800}, [] { return on(one_plotted() || tp::profile_file_plot); }},
    {20, always, {801}, [] { return on(tp::mic_plot || tp::profile_file_plot || tp::peak_search || tp::zlf_plot ||
                                       tp::reflexion_file); }},
    {21, always, {802}, [] { return on(tp::X_space == 1 && tp::data_2theta &&
                                       (tp::profile_file_plot || tp::zlf_plot || tp::peak_search)); }},
    {22, always, {803}, [] { return tp::write_file_names ? C : E; }},
    {23, always, {804, 805, 806, 809, 8071, 8072, 8073, 8074, 8075, 8076, 8081, 8082, 8083, 8084, 8085, 8086},
     [] { return E; }},
    {23, [] { return tp::display_reflexion_labels; }, {8087}, [] { return E; }},
  };
  return table;
}

// The state without data, in the order it is set.
struct reset_row {
  std::vector<int> targets;
  int state;
};
const std::vector<reset_row>& reset_states() {
  static const std::vector<reset_row> table = {
    {{105}, E},
    {{108, 109}, G},
    {{111, 112, sub_save_data, sub_save_graphics}, G},
    {{1131, 1132, 1133, 1134, 1141, 1142}, G},
    {{115, 116, 117}, E},
    {{118}, G},
    {{1191, 1192, 1193}, G},
    {{201, 202, 203, 204, 207, 210, 211, 212, 213, 2051, 2052, 2053, 2054, 2055}, G},
    {{302, 303, 304, 305, 306, 307, 3084, 3011, 3012, 3013}, G},
    {{401, 402, 403, 404, 405, 406, 407, 408, 410, 411, 412, 4091, 4092, 4093, 4094, 4095}, G},
    {{501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511}, G},
    {{601, 602, 603, 604, 605, sub_smoothing, 607, 608, 609, 610, 611, 612, 620}, G},
    {{fit_button}, G},
    {{6061, 6062, 615, 616}, G},
    {{701, 702, 703, 704, 705}, G},
    {{800, 801, 802, 803, 804, 805, 806}, G},
    {{809, 8071, 8072, 8073, 8074, 8075, 8076, 8081, 8082, 8083, 8084, 8085, 8086, 8087}, G},
  };
  return table;
}
// clang-format on

bool main_open() { return tp::main_window != 0 && realwin::window_exists(tp::main_window); }

}  // namespace

int modification_menus() {
  for (const rule_row& r : rules()) {
    if (!r.applies()) continue;
    const int state = r.state();
    for (int t : r.targets) apply(t, state);
  }
  return 0;
}

int redefinition_menus() {
  for (const reset_row& r : reset_states())
    for (int t : r.targets) apply(t, r.state);
  return 0;
}

void effacer_ecran() {
  tp::powder_toolbar_enabled = tp::hkl_buttons = tp::PRF_buttons = true;
  modif_powder_toolbar();
  modif_toolbar_hkl();
  modif_toolbar_prf();
  if (!main_open()) return;
  // An empty drawing, then the window's paint procedure (the introduction
  // picture) on it.
  realwin::end_autopaint(realwin::start_autopaint(tp::main_window));
  realwin::update_window(tp::main_window);
}

}  // namespace tarquil::main_window
