/*
 * Formats the progress texts of the searches and passes them on a line at a time. The write_
 * functions build their text with Fortran edit descriptors or padded strings and hand it to mess,
 * which alone touches the sink, so the rules for trailing blanks, blank lines and worker processes
 * sit in one place. Nothing is kept here between calls, so the order of the lines shown is the
 * order of the calls.
 */
#include "indexing/vantrel/vantrel_mess.h"

#include "crystlib/fortran_format.h"
#include "crystlib/program_stop.h"
#include "indexing/vantrel/vantrel04.h"

namespace indexing::vantrel_mess {

namespace ff = crystlib::fortran_format;

void mess(std::string_view text) {
  // A worker of the monoclinic search shows nothing (the window is the main
  // process's): the main process makes the search that shows the line.
  if (vantrel04::in_search_worker) vantrel04::search_worker_stops();
  std::size_t n = text.find_last_not_of(' ');
  // npos comes back for an empty text as well as for one of blanks only, so both show as two
  // blanks. Without this branch n + 1 would wrap to 0 and an empty string would be put.
  if (n == std::string_view::npos) {
    progress.put("  ");
    return;
  }
  progress.put(std::string(text.substr(0, n + 1)));
}

void write_texte_format_10(const int* values, int first, int last) {
  mess("                ITERATION NUMBER AT EACH DICHOTOMY LEVEL:");
  std::string line;
  int in_line = 0;
  // Both ends are included and count from 1. With first > last the loop does not run and the
  // heading stands alone.
  for (int i = first; i <= last; ++i) {
    line += ff::write("(I8)", {values[i - 1]});
    if (++in_line == 7) {
      mess(line);
      line.clear();
      in_line = 0;
    }
  }
  // The rest of a row that is not full: 9 values give a line of seven and a line of two. After
  // exactly 7 or 14 values nothing is left, and the test keeps a blank line from following.
  if (in_line > 0) mess(line);
}

void write_texte_format_4(float beta_min, float beta_max) {
  mess(ff::write("(2X,'ANGLE RANGE SCANNED :  BETA MIN=',F7.3,' Deg.  BETA MAX=',F7.3,' Deg.')",
                 {beta_min, beta_max}));
}

void write_texte_format_1055(int n, float fom) {
  mess("");
  mess(ff::write("(10X,'W A R N I N G   :  THE NUMBER OF SOLUTIONS FOUND ','WITH M(',I2,') .GT.',F5.2)", {n, fom}));
  mess(std::string(29, ' ') + " IS GREATER THAN 30.");
  mess(std::string(29, ' ') + "THE CALCULATION HAS BEEN STOPPED.");
  mess("");
  mess(std::string(29, ' ') + "PLEASE, CHECK YOUR INPUT DATA !");
}

void write_cell_volume(float volume, int n, float m, float /*unused*/, float f, float mean_d2theta, int n_calc) {
  mess("");
  mess(ff::write("(2X,'=====>  CELL VOLUME = ',F9.1,' A**3','   M(',I2,')=',F6.1,'  F(',I2,')=',F6.1,'(',F6.4,';',I3,')')",
                 {volume, n, m, n, f, mean_d2theta, n_calc}));
  mess("");
}

namespace {

// Names may come padded with blanks; they are cut here so that the underlines below fit the text.
std::string trimmed(std::string_view t) {
  const std::size_t n = t.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(t.substr(0, n + 1));
}

}  // namespace

void write_search_solution(std::string_view system) {
  const std::string t = trimmed(system);
  mess("");
  mess(std::string(18, ' ') + "SEARCH OF " + t + " SOLUTION(S)");
  mess("");
  // 22 is the length of "SEARCH OF " (10) plus " SOLUTION(S)" (12), so CUBIC gets 27 stars.
  // Changing the wording means changing this count.
  mess(std::string(18, ' ') + std::string(t.size() + 22, '*'));
}

void write_system(std::string_view system) {
  const std::string t = trimmed(system);
  mess(std::string(8, ' ') + t + " SYSTEM");
  // 7 is the length of " SYSTEM": TETRAGONAL gets 17 dashes.
  mess(std::string(8, ' ') + std::string(t.size() + 7, '-'));
}

void write_time(float time, std::string_view system) {
  mess("");
  mess(ff::write("(2X,'--- TIME FOR SEARCH DOWN TO ',A,' SYMMETRY:',F10.3,' SEC.')", {trimmed(system), time}));
  mess("");
}

void write_scanned_volume(float lower, float upper) {
  mess("");
  mess("  VOLUME DOMAIN BEING SCANNED :");
  mess("  ===========================");
  mess("");
  mess(ff::write("(15X,'LOWER BOUND = ',F10.2,' A**3',5X,'HIGHER BOUND = ',F10.2,' A**3')", {lower, upper}));
  mess("");
}

void write_texte_format_808(float a, float b, float c) {
  mess("");
  mess("   SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS   ");
  mess("   " + std::string(71, '*'));
  mess(ff::write("(3X,'(SLIGHT TOLERANCE ACCEPTED): A MAX=',F7.3,'   B MAX=',F7.3,'   C MAX=',F7.3)", {a, b, c}));
}

void write_texte_format_809(float a, float b, float c) {
  mess("");
  mess(std::string(12, ' ') + "====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTIONS(S)");
  mess("");
  mess(std::string(20, ' ') + "WITHIN THE LIMITS ON LINEAR PARAMETERS :");
  mess("");
  mess(ff::write("(14X,'A MAX =',F8.3,6X,'B MAX =',F8.3,6X,'C MAX =',F8.3)", {a, b, c}));
}

void stop_box() {
  throw crystlib::program_stop("Normal end of VANTREL", 0);
}

}  // namespace indexing::vantrel_mess
