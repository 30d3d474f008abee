// Console messages, the fatal stop, the error channel, clock and date of a
// run. The opening of the run files by code is in dfinou_files.cpp.
#include "engine/dfinou.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"

namespace engine::tessival_inout {

namespace ff = crystlib::fortran_format;
using crystlib::len_trim;
using crystlib::rtrim;

bool read_cons(std::string& text) { return messages.read_cons(text); }
void mess_cons(std::string_view text) { messages.mess_cons(text); }
void message_cons(std::string_view text, int ival, float rval, int kind) {
  messages.message_cons(text, ival, rval, kind);
}
void stop_cond(std::string_view text, int flag) { messages.stop_cond(text, flag); }

bool read_cons_console(std::string& text) {
  std::string line;
  int ios = crystlib::units::read_record(crystlib::units::stdin_unit, line);
  text = rtrim(line);
  return ios == 0;
}

namespace {
bool begins_with_equals(std::string_view text) {
  return (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
}
}  // namespace

std::string mess_cons_line(std::string_view text) {
  int n = len_trim(text);
  if (n == 0) return "  ";
  if (begins_with_equals(text)) return std::string(text.substr(0, n));
  return " =>" + std::string(text.substr(0, n));
}

std::string message_cons_prefix(std::string_view text) { return begins_with_equals(text) ? "   " : " =>"; }

void mess_cons_console(std::string_view text) { crystlib::units::write_record(LOGFIL, mess_cons_line(text)); }

// The real of a console message in its 16 columns: F16.4, or ES16.4 for a
// value too large for it (a field of asterisks says nothing), and the word
// undefined for a value that is not a number.
namespace {
std::string console_real(float v) {
  if (!std::isfinite(v)) return ff::write("(a16)", {"undefined"});
  if (std::fabs(v) >= 1.0e10f) return ff::write("(es16.4)", {v});
  return ff::write("(f16.4)", {v});
}
}  // namespace

void message_cons_console(std::string_view text, int ival, float rval, int kind) {
  std::string t = message_cons_prefix(text) + rtrim(text);
  switch (kind) {
    case 1:
      ff::write_unit(LOGFIL, "(a,i8)", {t, ival});
      break;
    case 2:
      crystlib::units::write_record(LOGFIL, t + console_real(rval));
      break;
    case 3:
      crystlib::units::write_record(LOGFIL, t + ff::write("(i8,a)", {ival, "and "}) + console_real(rval));
      break;
    default:
      crystlib::units::write_record(LOGFIL, t);
      break;
  }
}

void stop_cond_console(std::string_view text, int flag) {
  if (flag == 0) {
    mess_cons(text);
    return;
  }
  throw crystlib::program_stop(std::string(text), 1);
}

void fatal_message(std::string_view text) {
  mess_cons(text);
  if (LOGFIL == crystlib::units::stdout_unit || LOGFIL == crystlib::units::stderr_unit) return;
  const int saved = LOGFIL;
  LOGFIL = crystlib::units::stderr_unit;
  mess_cons(text);
  LOGFIL = saved;
}

void stop_in_listing(std::span<const std::string> texts) {
  constexpr int listing = 7;
  if (texts.empty() || !crystlib::units::is_connected(listing)) return;
  crystlib::units::write_record(listing, "");
  for (const std::string& text : texts) crystlib::units::write_record(listing, mess_cons_line(text));
}

void stop_in_listing(std::string_view text) {
  const std::string line(text);
  stop_in_listing(std::span<const std::string>(&line, 1));
}

void stop_err(int unit) {
  file_error = true;
  file_error_mess = crystlib::cut(ff::write("(a,a,a,i2)", {" => Error opening file: ", rtrim(NAMEFIL), " Unit:", unit}),
                                  len_file);
}

}  // namespace engine::tessival_inout

namespace engine::tessival_util {

namespace ff = crystlib::fortran_format;
using tessival_inout::mess_cons;

void init_ran(std::span<const int> seed) {
  if (seed.empty() || seed[0] == 0) {
    crystlib::uniform_source::reset();
  } else {
    crystlib::uniform_source::put_seed(seed);
  }
}

namespace {
long long clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Writes a line on the listing (7) and the summary (8) when they are open.
void write_listings(const std::string& line) {
  for (int u : {7, 8}) {
    if (crystlib::units::is_connected(u)) crystlib::units::write_record(u, line);
  }
}
}  // namespace

void ggtim(int k) {
  if (k == 1) {
    Itick1 = clock_ms();
    count_rate = 1000;
    return;
  }
  if (k != 2) return;
  // Elapsed wall-clock time from the start of the run, on a clock that never
  // goes back (a run over midnight or a change of the system time is still
  // measured right).
  Itick2 = clock_ms();
  double r = count_rate < 1 ? 1.0 : static_cast<double>(count_rate);
  float T = static_cast<float>(static_cast<double>(Itick2 - Itick1) / r);
  std::string date, time;
  fecha(date, time);
  std::string secs = ff::write("(a,f10.3,a)", {"              CPU Time:", T, " seconds"});
  mess_cons("");
  mess_cons("");
  mess_cons(secs);
  write_listings("");
  write_listings(" ");
  write_listings(secs);
  float minutes = T * 0.016666668f;
  std::string mins = ff::write("(a,f10.3,a)", {"                       ", minutes, " minutes"});
  mess_cons(mins);
  write_listings(mins);
}

void fecha(std::string& date, std::string& time) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  NUM_datim(1) = tm.tm_year + 1900;
  NUM_datim(2) = tm.tm_mon + 1;
  NUM_datim(3) = tm.tm_mday;
  NUM_datim(4) = static_cast<int>(tm.tm_gmtoff / 60);
  NUM_datim(5) = tm.tm_hour;
  NUM_datim(6) = tm.tm_min;
  NUM_datim(7) = tm.tm_sec;
  NUM_datim(8) = ms;
  date = ff::write("(i4.4,i2.2,i2.2)", {NUM_datim(1), NUM_datim(2), NUM_datim(3)});
  time = ff::write("(3i2.2,a,i3.3)", {NUM_datim(5), NUM_datim(6), NUM_datim(7), ".", NUM_datim(8)});
  DAT_TIM = "    Date: " + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) + "  Time: " +
            time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
}

}  // namespace engine::tessival_util
