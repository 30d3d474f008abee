// The editor's dialogs as resource tables: one row a field, numbers as the
// program uses them (editor/rc/scrivel_rc.h).
#include "editor/resources.h"

#include "editor/rc/scrivel_rc.h"

namespace scrivel {

using namespace winteracter;
using namespace scrivel::rc;

std::vector<kit::form> resources() {
  kit::form main;
  main.id = IDD_DialogMain;
  main.title = "Editor of PCR Files";
  main.w = 519, main.h = 208;
  main.fields = {
      field(ID_GRAFMAIN, Picture, "Tessival control file", 8, 12, 242, 176),
      field(IDG_Information, GroupBox, "Information", 260, 8, 250, 179),
      field(IDB_GeneralInfo, PushButton, "General", 440, 20, 60, 14),
      field(IDB_PatternsInfo, PushButton, "Patterns", 440, 44, 60, 14),
      field(IDB_PhasesInfo, PushButton, "Phases", 440, 68, 60, 14),
      field(IDB_RefinementInfo, PushButton, "Refinement", 440, 92, 60, 14),
      field(IDB_ConstraintsInfo, PushButton, "Constraints", 440, 116, 60, 14),
      field(IDB_RestraintsInfo, PushButton, "Box/Restraints", 440, 140, 60, 14),
      field(IDB_OutputInfo, PushButton, "Output", 440, 164, 60, 14),
      field(1010, StaticText, "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ...", 266,
            20, 152, 16),
      field(1011, StaticText, "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ...",
            266, 44, 152, 16),
      field(1012, StaticText, "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ...", 266,
            68, 152, 16),
      field(1013, StaticText,
            "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters", 266,
            92, 152, 16),
      field(1021, StaticText, "Constraints definitions, adding, deleting, modifying...", 266, 116, 152, 16),
      field(1014, StaticText, "Fixing range of parameters, distances, angles, magnetic moments and linear restraints", 266,
            140, 152, 16),
      field(1056, StaticText, "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS...", 266,
            164, 152, 16),
      field(IDL_Copy, StaticText, "", 8, 192, 160, 8),
  };
  kit::form about;
  about.id = IDD_DialogAbout;
  about.title = "About...";
  about.fields = {
      field(ID_GRAFABOUT, Drawable, "", 8, 8, 60, 60),
      field(IDL_Version, StaticText, "", 80, 8, 120, 8),
      field(IDL_MMAA, StaticText, "", 80, 20, 120, 8),
      field(1300, GroupBox, "Authors", 8, 72, 200, 52),
      field(1301, StaticText, "The Tessival development team", 16, 84, 184, 8),
      field(1302, StaticText, "Control-file editor of the suite", 16, 94, 184, 8),
      field(1303, StaticText, "Reads and writes through the engine's", 16, 104, 184, 8),
      field(1304, StaticText, "own control-file reader and writer", 16, 114, 184, 8),
      field(IDOK, PushButton, "OK", 80, 130, 50, 14),
  };
  return {main, about};
}

}  // namespace scrivel
