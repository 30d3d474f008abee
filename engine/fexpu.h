// The end-of-run outputs of the engine (module fexpu): exput walks the
// patterns and phases once the refinement or search has ended and writes the
// background and difference files, the rewritten control file, the last
// blocks of the listing and the summary, the reflection files, the simulated
// pattern, the profile file, the sequential summary, and hands over to the
// writers of the other outputs (scene files, maps, plot exports, CIF, ...).
//
// Every file written here goes to a temporary name beside its place and is
// renamed into place when it is complete, so that a failure never leaves a
// half-written file where a good one stood.
#pragma once

#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"

namespace engine::fexpu {

// The end-of-run outputs, with work arrays for max_phases phases.
void exput(int max_phases);
// The stage of the run's top routine: exput for the 16 phases.
void exput_run();

// A text file of the run built record by record and written whole when
// committed (temporary name, then renamed). A failed write stops the run
// with a message naming the file.
class text_file {
 public:
  explicit text_file(std::string name);
  ~text_file();
  text_file(const text_file&) = delete;
  text_file& operator=(const text_file&) = delete;
  void put(std::string_view fmt, crystlib::fortran_format::out_list items);
  void put(std::string_view fmt, std::span<const crystlib::fortran_format::out_item> items);
  void text(std::string_view line) {
    text_.append(line);
    text_.push_back('\n');
  }
  // The records of put("(n(Fw.d,1x))", {v}), n = per_record.
  void put_fixed(std::span<const float> v, int per_record, int w, int d) {
    crystlib::fortran_format::append_fixed_records_text(text_, v, per_record, w, d);
  }
  // The records of put("(nFw.d)", {v}) and put("(nIw)", {v}), n = per_record.
  void put_adjacent_fixed(std::span<const float> v, int per_record, int w, int d) {
    crystlib::fortran_format::append_adjacent_fixed_records_text(text_, v, per_record, w, d);
  }
  void put_ints(std::span<const int> v, int per_record, int w) {
    crystlib::fortran_format::append_int_records_text(text_, v, per_record, w);
  }
  // The record of put("(Fw0.d0,n(a,Fw.d))", {first, sep, v[0], sep, v[1], ...}).
  void put_separated_fixed(float first, int w0, int d0, std::string_view sep, std::span<const float> v, int w,
                           int d) {
    crystlib::fortran_format::append_separated_fixed_record_text(text_, first, w0, d0, sep, v, w, d);
  }
  // The records of put_separated_fixed for each row of per_row values.
  void put_separated_fixed_rows(std::span<const float> rows, std::size_t per_row, int w0, int d0,
                                std::string_view sep, int w, int d) {
    crystlib::fortran_format::append_separated_fixed_records_text(text_, rows, per_row, w0, d0, sep, w, d);
  }
  // Room for bytes more of text taken at once (a file whose size is known
  // before it is written: its text is not grown, copied and given back step
  // by step).
  void reserve(std::size_t bytes) { text_.reserve(text_.size() + bytes); }
  // Starts from the records of the file as it stands (for a file that grows
  // run after run); nothing when it does not exist.
  void keep_existing();
  void commit() const;
  const std::string& name() const { return name_; }
  // The records written so far.
  std::vector<std::string> lines() const;
  // The length of the text so far, the text from a length on, and the text
  // cut back to a length (a block written again another way).
  std::size_t size() const { return text_.size(); }
  std::string_view text_from(std::size_t at) const { return std::string_view(text_).substr(at); }
  void cut_to(std::size_t at) { text_.resize(at); }

 private:
  std::string name_;
  // The file's text: every record followed by a newline (one buffer for the
  // whole file, not a string for each of its thousands of records). Its
  // storage passes from one file of the run to the next, so that the pages
  // of a large file's text are taken once a run.
  std::string text_;
};

// The name of a file of the run: the code of the run's files, the phase
// number when iph > 0, "_" and the pattern number (in full) when the run has
// several patterns and ipat > 0, then the extension.
std::string run_file(std::string_view ext, int ipat, int iph = 0);

bool calculated_only(int n);
// True when phase i contributes to some pattern that takes part.
bool phase_in_use(int i);

// The background file (Ppl 2), the difference file (3) or the zero-corrected
// difference in the keyword layout (4) of pattern n, with the total zero
// shift zero; YC must not hold the background yet.
void write_bac_file(int n, int kind, float zero);

// The compact profile file of pattern n: ksum propagation vectors in all,
// nref reflections, the refined zero and the largest intensity ymax.
void write_prf(text_file& f, int n, int ksum, int nref, float zero, float ymax);

// Weight fractions (percent) of the phases in pattern n and their standard
// deviations. A phase with no weight (zero scale, zero volume or mass, a
// magnetic or non-contributing phase) has the fraction 0; when no phase has
// a weight at all, every fraction and deviation is undefined (defined false).
void weight_fractions(int n, int max_phases, std::vector<float>& w, std::vector<float>& sw,
                      std::vector<bool>& defined);

// The per-pattern results of the phases kept by exput (16 phases x 50
// patterns): Bragg R-factor, structure-factor R-factor, sum of observed
// intensities and sum of squared weighted differences.
struct rfactor_tables {
  tessival_params::rarray<2> rb{tessival_params::NPHT, tessival_params::NPATT};
  tessival_params::rarray<2> rf{tessival_params::NPHT, tessival_params::NPATT};
  tessival_params::rarray<2> sio{tessival_params::NPHT, tessival_params::NPATT};
  tessival_params::rarray<2> chi{tessival_params::NPHT, tessival_params::NPATT};
};

// The integrated intensities of one reflection r of pattern n (phase ph).
struct reflection_values {
  int h = 0, k = 0, l = 0, code = 0, ivk = 0;
  float t = 0, x = 0, H = 0, d = 0;
  float Icalc = 0, Iobs = 0, sigI = 0, Fcalc = 0, Fobs = 0, sigF = 0, Imag = 0, ratio = 1, rel = 0, K = 0;
  float H1 = 0, H2 = 0, H3 = 0;
};
// Position of reflection r of pattern n on the observed scale; false when
// the reflection lies above the range or in an excluded region.
bool reflection_in_range(int r, int n, int ph, float& x, float& wl, float& wr);
// What the window sums take from one point of a pattern: its width, the
// observed counts above the background, the calculated counts above it (at
// least 1), the variance factor b / max(yobs, 1) + 1 and the variance.
struct window_point {
  float dx = 0, yob = 0, D = 1, var = 0;
  double vf = 1;
};
// A vector's allocator whose resize leaves the new numbers unset, for
// columns that are written in full right after they are made.
template <class T>
struct unset_allocator : std::allocator<T> {
  unset_allocator() = default;
  template <class U>
  unset_allocator(const unset_allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
template <class T>
using unset_vector = std::vector<T, unset_allocator<T>>;
// The window points of every point of pattern n, made once for the
// reflections of the pattern (the windows overlap: each point lies in the
// windows of many reflections). Valid while the observed, calculated and
// background counts of the pattern stay as they were.
struct pattern_points {
  int n = 0;
  int np = 0;  // the points of the pattern (0 for none)
  // The points as records, [j - 1] for point j, made from the columns at the
  // first call: a pattern whose windows are all runs of points reads the
  // columns alone (the records were a second copy of every point).
  const std::vector<window_point>& records() const;
  // The points a reflection's window sums leave out (kr 0 or the reflection
  // limit) among points 1..j, at [j] (0 at [0]).
  unset_vector<int> left_out;
  bool ordered = false;  // the pattern's angles do not decrease (none is no number)
  // The fields of at as columns, [j - 1] for point j: a run of points reads
  // each as a vector.
  unset_vector<float> dx, yob, D, var;
  unset_vector<double> vf;
  explicit pattern_points(int pattern);

 private:
  mutable std::vector<window_point> at_;
  mutable bool records_made_ = false;
};
// Shares the observed counts of the window of reflection r among the
// reflections in the ratio of their calculated contributions. Reads the
// observed and calculated profiles only: the model is not changed. With the
// points of the pattern made beforehand (pts of pattern n), the points are
// taken from them in place of being worked out for each window.
void integrate_reflection(int r, int n, int ph, float x, float wl, float wr, reflection_values& v,
                          const pattern_points* pts = nullptr);

bool shelx_row(std::vector<std::string>& rows, int h, int k, int l, float F, float sF);

// The descriptor of a real in a column of w characters of a file read by
// words: Fw.d while its text leaves the column's first character blank,
// fewer decimals while that keeps it so (a value that filled the column would
// run into the one before it: 1600229.4 in F9.1 after 34.861 gives
// 34.8611600229.4), then the exponent form of the same columns.
std::string apart_real(float v, int w, int d);

// The descriptor of an integer (a reflection index) in w columns of a file
// read by words: Iw while its digits leave the field's first column blank,
// else a blank and the integer in the columns its digits take (an index of
// -100 fills I4 and ran into the index before it: "   1-100   0").
std::string apart_int(int v, int w);

// The text of a count in w columns of a file read by words (the counts of
// the contribution, difference and background files, ten to a line): its
// nearest whole number right-justified in Iw, written after a blank in the
// columns it needs when it would fill them (I8 from ten million, or minus a
// million: it ran into the count before it) or lies beyond a 32-bit integer
// (taken as one, it wrapped round); beyond the digits of a 64-bit integer,
// the exponent form after a blank. A value that is no finite number keeps
// Iw of its nearest integer, as before.
std::string apart_count(float v, int w);

// The phase sections of pattern n (reflection tables, reflection files,
// agreement factors) into the tables, with the weight fractions w, sw.
void phase_sections(int n, rfactor_tables& t);
// The block "BRAGG R-Factors and weight fractions" of pattern n on the
// listing and the summary, and the "BRAG" lines of the ".rpa" file.
void rfactor_block(int n, const rfactor_tables& t, const std::vector<float>& w, const std::vector<float>& sw,
                   const std::vector<bool>& defined);

// The inverse matrix (Mat 3) and the correlations above 50 % on the listing.
void matrix_blocks();
// The symbolic names and final values of the refined parameters.
void final_values();

// Appends one block to the sequential summary (".seq").
void append_seq(const rfactor_tables& t, const std::vector<float>& w, const std::vector<float>& sw,
                const std::vector<bool>& defined);

// Pattern n measured with a varying counting time (Ins -11): its data file
// is read again for the monitor counts (into VAR) and the counts (into Y),
// and the calculated profile is scaled by each point's monitor over their
// mean.
void counting_time_rescale(int n);

// The simulated pattern ".sim" of pattern n (Poisson counts of Y).
void write_sim(int n);

}  // namespace engine::fexpu

// The outputs that other parts of the engine write at the end of a run and
// that are not part of this engine yet. exput calls each one only when the
// job asks for it; each stops the run with a message naming what is missing.
namespace engine::fexpu::later {
void viewdis(int i);
void integ_output(int n, int i);
void densmap(int i);
void sortmag(int n, int nref, int i);
void summarize(int n, rfactor_tables& t);
void sub_profile(int n, int i);
}  // namespace engine::fexpu::later
