// The windowing kit: a retained list of 10^6 line segments replayed in a
// window's paint event (run under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"
// bench_platform; without a display it draws offscreen) and into an offscreen
// image, and the script backend's log of 10^5 calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/kit/backends.h"
#include "platform/qt/qt_render.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"

namespace {

constexpr int segments = 1000000;

// A pattern of 10^6 + 1 points drawn as one polyline across the window.
const std::vector<double>& pattern() {
  static const std::vector<double> y = [] {
    std::vector<double> v(segments + 1);
    for (int i = 0; i <= segments; ++i)
      v[i] = 0.5 + 0.3 * std::sin(i * 0.0007) * std::exp(-std::fmod(i, 50000.0) / 20000.0) + 0.01 * std::sin(i * 1.7);
    return v;
  }();
  return y;
}

void draw_pattern(int s) {
  const std::vector<double>& y = pattern();
  realwin::new_pen(s, realwin::rgb(0, 0, 0));
  realwin::move_to(s, 0.05, y[0]);
  for (int i = 1; i <= segments; ++i) realwin::draw_line(s, 0.05 + 0.9 * i / segments, y[i]);
}

void BM_RepaintMillionSegments(benchmark::State& state) {
  platform::kit::shutdown();
  platform::kit::install(platform::kit::make_qt_backend());
  platform::kit::kit().logging = false;
  const int w = realwin::create_main_window({.title = "Pattern", .width = 0.5, .height = 0.5});
  const int s = realwin::start_autopaint(w);
  draw_pattern(s);
  realwin::end_autopaint(s);
  realwin::process_messages();
  for (auto _ : state) {
    const double ms = platform::qt::repaint_now_ms(w);
    state.SetIterationTime(ms * 1e-3);
  }
  state.counters["segments"] = segments;
  platform::kit::shutdown();
}
BENCHMARK(BM_RepaintMillionSegments)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OffscreenMillionSegments(benchmark::State& state) {
  platform::script::install();
  platform::kit::kit().logging = false;
  const int w = realwin::create_window({.title = "Pattern", .width = 0.5, .height = 0.5});
  const int s = realwin::start_autopaint(w);
  draw_pattern(s);
  realwin::end_autopaint(s);
  const platform::kit::drawable& d = platform::kit::get(w, "bench").drawing;
  for (auto _ : state) state.SetIterationTime(platform::qt::render_offscreen_ms(d, 640, 512) * 1e-3);
  platform::script::uninstall();
}
BENCHMARK(BM_OffscreenMillionSegments)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecordMillionSegments(benchmark::State& state) {
  platform::script::install();
  platform::kit::kit().logging = false;
  const int w = realwin::create_window({.title = "Pattern", .width = 0.5, .height = 0.5});
  for (auto _ : state) {
    const int s = realwin::start_autopaint(w);
    draw_pattern(s);
    realwin::end_autopaint(s);
  }
  platform::script::uninstall();
}
BENCHMARK(BM_RecordMillionSegments)->Unit(benchmark::kMillisecond);

// 10^5 calls on the script backend, each logged: scroll lines, message boxes
// answered from the queue, and drawing calls dumped at end_autopaint.
void BM_ScriptLog100kCalls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> answers(20000, "ok");
    platform::script::install(answers);
    const int w = realwin::create_main_window({.title = "Log", .width = 0.5, .height = 0.5, .style = 0x6800});
    state.ResumeTiming();
    for (int i = 0; i < 40000; ++i) realwin::write_scroll_line(w, " => Cycle:   12  => MaxCycle: 100");
    for (int i = 0; i < 20000; ++i) realwin::message_box("Refinement finished!", "Tessival");
    const int s = realwin::start_autopaint(w);
    for (int i = 0; i < 40000; ++i) realwin::draw_line(s, 0.1, 0.2, 0.3, 0.4);
    realwin::end_autopaint(s);
    benchmark::DoNotOptimize(platform::script::log().size());
    state.PauseTiming();
    platform::script::uninstall();
    state.ResumeTiming();
  }
  state.counters["calls"] = 100000;
}
BENCHMARK(BM_ScriptLog100kCalls)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The worst case: 10^6 short segments that share no end points (tick marks,
// error bars), so no run merges.
void BM_OffscreenMillionScatteredSegments(benchmark::State& state) {
  platform::script::install();
  platform::kit::kit().logging = false;
  const int w = realwin::create_window({.title = "Ticks", .width = 0.5, .height = 0.5});
  const int s = realwin::start_autopaint(w);
  const std::vector<double>& y = pattern();
  for (int i = 0; i < segments; ++i) {
    const double x = 0.05 + 0.9 * i / segments;
    realwin::draw_line(s, x, y[i], x + 0.002, y[i] + 0.01);
  }
  realwin::end_autopaint(s);
  const platform::kit::drawable& d = platform::kit::get(w, "bench").drawing;
  for (auto _ : state) state.SetIterationTime(platform::qt::render_offscreen_ms(d, 640, 512) * 1e-3);
  platform::script::uninstall();
}
BENCHMARK(BM_OffscreenMillionScatteredSegments)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
