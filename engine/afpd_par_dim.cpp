// The run dimensions: the dimension file tessival.dim (in the current
// directory, else in the suite's configuration directory: $TESSIVAL first,
// by the rule every program follows) or the standard values, and the listing
// of every dimension and of the model's approximate memory.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "platform/os/os.h"

namespace engine::tessival_params {

namespace {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using tessival_inout::mess_cons;

// Fills the four run dimensions, either from four lines of text or from built-in standard values,
// and prints them beside the compile-time ones. run_dimensions is the shared table: it ties each
// name to the address of its global, so the reader, the fallback and the listing work on the same
// variables. read_dimensions collects the values locally and stores them after the fourth line has
// passed its checks. A file that cannot be opened gives a warning and the standard values, whereas
// a faulty line ends the run.
constexpr const char* dim_file = "tessival.dim";

struct run_dimension {
  const char* name;
  int* value;
  int standard;
  const char* text;
};

std::array<run_dimension, 4> run_dimensions() {
  return {{{"MaxPOINT", &MaxPOINT, MaxPOINT_std, "maximum number of points (and integrated intensities) per pattern"},
           {"MaxREFLT", &MaxREFLT, MaxREFLT_std, "maximum number of reflections per pattern"},
           {"MaxPARAM", &MaxPARAM, MaxPARAM_std, "maximum number of refinable parameters"},
           {"MaxOVERL", &MaxOVERL, MaxOVERL_std, "maximum number of reflections that overlap one point"}}};
}

struct fixed_dimension {
  const char* name;
  int value;
  const char* text;
};

constexpr fixed_dimension fixed_dimensions[] = {
    {"NPATT", NPATT, "Max.num. of powder diffraction patterns"},
    {"NATS", NATS, "Max.num. of atoms (all kind) in asymmetric unit"},
    {"MPAR", MPAR, "Max.num. of non atomic parameters/phase"},
    {"IEXCL", IEXCL, "Max.num. of excluded regions"},
    {"IBACP", IBACP, "Max.num. of background points for interpolation"},
    {"NPHT", NPHT, "Max.num. of phases"},
    {"NMAGM", NMAGM, "Max.num. of rotation-matrices sets for magnetic structure"},
    {"NBASIS", NBASIS, "Max.num. of basis functions associated to a single atom"},
    {"NIREPS", NIREPS, "Max.num. of irreducible representations to be combined"},
    {"N_EQ", N_EQ, "Max.num. of user-supplied symmetry operators/propagation vectors"},
    {"NGL", NGL, "Max.num. of global parameters/diffraction pattern"},
    {"N_LINC", N_LINC, "Max.num. of global linear restraints"},
    {"NAT_P", NAT_P, "Max.num. of atomic parameters per atom"},
    {"NCONST", NCONST, "Max.num. of slack constraints per phase"},
    {"N_SPE", N_SPE, "Max.num. of different chemical species"},
    {"N_FORM", N_FORM, "Max.num. of scattering factor values in a table"},
    {"NPR", NPR, "Max.num. of points defining a numerical profile"},
    {"INPR", INPR, "Max.num. of different numerical peak shapes"},
    {"NPRC", NPRC, "Max.num. of terms in the table for correcting intensities"},
    {"NSOL", NSOL, "Max.num. of solutions to be stored in Montecarlo searchs"},
};

// The error_code overload keeps the test from throwing; a path that cannot be examined counts as
// no file, and the search goes on.
bool is_file(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(un::native_path(name), ec);
}

void set_standard() {
  for (auto& d : run_dimensions()) *d.value = d.standard;
}

// Callers close their unit first, because control does not come back. They also rely on that:
// after an unknown name d is -1 and would otherwise index given and value.
[[noreturn]] void dimension_error(const std::string& path, int line, const std::string& text, const char* why) {
  mess_cons(" => Error reading the dimension file " + path + ", line " + std::to_string(line) + ": " + why);
  mess_cons("    " + crystlib::rtrim(text));
  tessival_inout::stop_cond(" => Correct the dimension file or remove it to use the standard dimensions", 1);
  std::abort();  // not reached
}

}  // namespace

namespace {

// The dimension file read_dimensions takes: "" when there is none.
std::string dimension_file() {
  // The bare name is relative to the current directory, which therefore wins over the
  // configuration directory.
  if (is_file(dim_file)) return dim_file;
  const std::string path = (std::filesystem::path(platform::os::config_directory()) / dim_file).string();
  return is_file(path) ? path : std::string();
}

}  // namespace

void read_dimensions() {
  std::string path = dimension_file();
  if (path.empty()) return set_standard();
  const int lun = un::free_unit();
  // Unit 0 means none was free; the test stands first so that no open is tried on it, and the
  // close below is skipped for it.
  if (lun == 0 || un::open_unit(lun, un::native_path(path), "old", "asis", "read") != 0) {
    mess_cons("=>       WARNING: error opening file tessival.dim");
    mess_cons("                  Standard dimensions are adopted");
    if (lun != 0) un::close_unit(lun);
    return set_standard();
  }
  auto dims = run_dimensions();
  // Values wait here so that the globals are not left half changed when a later line is refused.
  std::array<int, 4> value{};
  std::array<bool, 4> given{};
  for (int i = 1; i <= 4; ++i) {
    std::string line;
    if (un::read_record(lun, line) != 0) {
      un::close_unit(lun);
      dimension_error(path, i, "", "the line is missing (four lines give MaxPOINT, MaxREFLT, MaxPARAM, MaxOVERL)");
    }
    // Text beyond column 80 is dropped, so the "!" must stand within the first 80 characters.
    line = crystlib::substr1(line, 1, 80);
    const int i2 = crystlib::index1(line, "!");
    int i1 = crystlib::index1(line, "=");
    if (i2 > 0 && i1 > i2) i1 = 0;  // an "=" in the comment
    // The dimension of a line is its position, or the name before "=".
    int d = i - 1;
    // Without "=" i1 is 0, the name comes out empty, and the line falls back to its position.
    // Names are compared without regard to case.
    std::string name = crystlib::trim(crystlib::substr1(line, 1, i1 - 1));
    if (i1 > 0 && !name.empty()) {
      d = -1;
      for (int k = 0; k < 4; ++k)
        if (crystlib::string_utilities::u_case(name) == crystlib::string_utilities::u_case(dims[k].name)) d = k;
      if (d < 0) {
        un::close_unit(lun);
        dimension_error(path, i, line, "unknown dimension name");
      }
    }
    // In "MaxPARAM = 500 ! note" the "=" is at 10 and the "!" at 16, so columns 11 to 15 are taken
    // and trimmed to "500".
    std::string field = crystlib::trim(crystlib::substr1(line, i1 + 1, i2 - 1));
    // The value stands before the "!": a line without one gives none.
    if (i2 == 0) {
      un::close_unit(lun);
      dimension_error(path, i, line, "no \"!\" after the value (a line reads: name = value ! comment)");
    }
    int v = 0;
    // List-directed input accepts more than a plain integer, for example the repeat form 2*50, so
    // the character test admits digits and signs alone.
    if (field.empty() || !ff::read(field, "*", {v}) || field.find_first_not_of("+-0123456789") != std::string::npos) {
      un::close_unit(lun);
      dimension_error(path, i, line, "no integer between \"=\" and \"!\"");
    }
    if (v <= 0) {
      un::close_unit(lun);
      dimension_error(path, i, line, "a dimension must be greater than zero");
    }
    // Named and positional lines can collide: a first line naming MaxPARAM takes entry 2, and an
    // unnamed third line then asks for entry 2 again. Refusing repeats also guarantees that four
    // accepted lines fill all four entries.
    if (given[d]) {
      un::close_unit(lun);
      dimension_error(path, i, line, "the dimension is given twice");
    }
    // The reflection range of a point is packed as first + last x MaxREFLT
    // in one integer, which holds MaxREFLT up to 46340.
    if (dims[d].value == &MaxREFLT && v > 46340) {
      un::close_unit(lun);
      dimension_error(path, i, line, "MaxREFLT can be at most 46340");
    }
    given[d] = true;
    value[d] = v;
  }
  un::close_unit(lun);
  for (int k = 0; k < 4; ++k) *dims[k].value = value[k];
}

void print_dimensions(int lun) {
  const std::string line67 = " " + std::string(66, '-'), line59 = " " + std::string(58, '-');
  un::write_record(lun, "");
  un::write_record(lun, line67);
  un::write_record(lun, " => Dimensions of dynamic allocated arrays in this run of Tessival:");
  un::write_record(lun, line67);
  un::write_record(lun, "");
  ff::write_unit(lun, "(a,i9,a)", {" => Total approximate array memory (dynamic + static): ", memo, " bytes"});
  un::write_record(lun, "");
  for (const auto& d : run_dimensions())
    ff::write_unit(lun, "(a,i8,a)", {"    " + std::string(d.name) + "= ", *d.value, " " + std::string(d.text)});
  un::write_record(lun, "");
  un::write_record(lun, line59);
  un::write_record(lun, " => Dimensions of fixed arrays in this release of Tessival:");
  un::write_record(lun, line59);
  un::write_record(lun, "");
  // Names are padded to 8 characters, the length of the four run dimension names, so that both
  // lists line up.
  for (const auto& d : fixed_dimensions)
    ff::write_unit(lun, "(a,i8,a)", {"    " + crystlib::pad(d.name, 8) + "= ", d.value, " " + std::string(d.text)});
}

}  // namespace engine::tessival_params
