#include "indexing/vantrel/vantrel_mess.h"

#include "crystlib/fortran_format.h"
#include "crystlib/program_stop.h"

namespace indexing::vantrel_mess {

namespace ff = crystlib::fortran_format;

void mess(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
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
  for (int i = first; i <= last; ++i) {
    line += ff::write("(I8)", {values[i - 1]});
    if (++in_line == 7) {
      mess(line);
      line.clear();
      in_line = 0;
    }
  }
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

void stop_box() {
  throw crystlib::program_stop("Normal end of VANTREL", 0);
}

}  // namespace indexing::vantrel_mess
