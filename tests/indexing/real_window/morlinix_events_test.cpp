// morlinix run in this process on the Qt backend on the NaCl input and
// driven by real clicks: Yes to the control-file question, a click on the
// fourth preset neutron diffractometer and OK, OK to each box that names a
// file written, then the final box's "Bye !". The control file written is a
// neutron one with the preset's resolution and wavelength; every box closes
// when it is answered and the program ends normally.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "indexing/morlinix/morlinix_front.h"
#include "tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::modal_titled;

TEST(MorlinixEvents, ANeutronPresetClickedReachesTheControlFile) {
  real_session session("morlinix_events", {"TARQUIL", "TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.INP");

  QString preset_label;
  int file_boxes = 0;
  player p(
      {
          {"Yes to the control file", [] {
             QWidget* d = modal_titled("Win_MORLINIX");
             if (!d) return false;
             qt_input::click(qt_input::button(d, "Yes"));
             return true;
           }},
          {"the fourth neutron preset, OK", [&] {
             QWidget* d = modal_titled("Select your diffractometer:");
             auto* preset = d ? d->findChild<QRadioButton*>("item9") : nullptr;
             if (!preset) return false;
             preset_label = preset->text().trimmed();
             qt_input::click(preset, QPoint(8, preset->height() / 2));
             qt_input::click(qt_input::button(d, "OK"));
             return true;
           }},
          // The boxes that name the files written, until the final box.
          {"OK to each file box, Bye", [&] {
             QWidget* d = qt_input::modal();
             if (!d) return false;
             if (QAbstractButton* bye = qt_input::button(d, "Bye !")) {
               qt_input::click(bye);
               return true;
             }
             if (QAbstractButton* ok = qt_input::button(d, "OK")) {
               ++file_boxes;
               qt_input::click(ok);
             }
             return false;
           }},
      },
      qt_input::wind_down);
  const int status = indexing::morlinix::run("nacl.INP");
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(preset_label.toStdString().substr(preset_label.size() - 7), "l=1.59A");
  EXPECT_GE(file_boxes, 1);
  std::ifstream in(dir / "nacl_morlin.pcr");
  std::stringstream pcr;
  pcr << in.rdbuf();
  const std::string text = pcr.str();
  // A neutron job, the preset's U, V, W and its wavelength.
  const std::size_t job = text.find("!Job Npr");
  ASSERT_NE(job, std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find('\n', job) + 1, 4), "   1") << text;
  EXPECT_NE(text.find("\n  0.0860 -0.2290  0.2540 "), std::string::npos) << text;
  EXPECT_NE(text.find("\n 1.590000 1.590000 "), std::string::npos) << text;
}
