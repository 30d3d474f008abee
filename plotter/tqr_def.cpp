// The pattern store of the older plotter: creation in a fixed order, each
// failure reported with the array's own message name, and release.
#include "plotter/tqr_def.h"

#include <new>

#include "crystlib/program_stop.h"
#include "platform/realwin/realwin.h"

namespace tarquil::tarquil_params {

namespace {

// Creates one array of the store with the given extents (a non-positive
// extent gives an empty array). A store beyond max_store_values, a memory
// shortage or the test hook fail through write_err with the message name.
template <class T, int N, class... I>
void create(farray<T, N>& a, std::string_view name, I... extents) {
  // The old contents go first, so creating an array again never keeps data, and a failure below
  // leaves this array empty.
  a.deallocate();
  std::int64_t total = 1;
  // Counted in 64 bits, because two int extents can multiply beyond the int range. With the start
  // values X needs 50000 * 15 = 750000 values, far below the limit; one extent of zero or less
  // makes the total 0.
  for (std::int64_t e : {static_cast<std::int64_t>(extents)...}) total *= e > 0 ? e : 0;
  // Trailing blanks are cut so that the test hook matches "num_lamda" although the caller passes
  // "num_lamda ".
  const std::string_view trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
  // write_err does not return, so the allocation below is not reached after a refusal.
  if (total > max_store_values || trimmed == allocation_failure_for) write_err(name);
  try {
    a.allocate((extents > 0 ? static_cast<int>(extents) : 0)...);
  } catch (const std::bad_alloc&) {
    // The program_stop thrown from inside this handler leaves create; the handler that follows
    // does not catch it.
    write_err(name);
  } catch (const std::length_error&) {
    write_err(name);
  }
}

// The test lets deallocate_arrays run on a half-built store, as happens when write_err is called
// midway through allocate_arrays.
template <class T, int N>
void release(farray<T, N>& a) {
  if (a.allocated()) a.deallocate();
}

}  // namespace

// The dimensions are read once here, so a later change of MaxCourbes, MaxPoints or MaxRefl has no
// effect on the store until this runs again. The quoted names are the ones shown in the message
// and matched by the test hook, and they can differ from the variable: ALOW fails as
// "angle_min_zone_exclue".
void allocate_arrays() {
  const int nc = MaxCourbes, np = MaxPoints, nr = MaxRefl;
  create(data_file, "data_file_features", nc);
  create(tarquil_data_file, "tarquil_data_file", n_data_kinds);
  create(tarquil_raw_data_file, "tarquil_raw_data_file", n_raw_kinds);
  create(prof_fit_file, "prof_fit_file", n_prf_kinds);
  create(MIC_file, "MIC_file", n_mic_kinds);
  create(MIC_Format_Fichier, "MIC_Format_fichier", nc);
  create(ZV_format, "ZV_Format", nc);
  create(nombre_de_points, "nombre_de_points", nc);
  // The point index comes first and the pattern second; Y has to keep the same shape.
  create(X, "X", np, nc);
  create(Y, "Y", np, nc);
  create(fit_point, "fit_point(pat)", nc);
  create(Xmin, "Xmin", nc);
  create(Xmax, "Xmax", nc);
  create(Ymin, "Ymin", nc);
  create(Ymax, "Ymax", nc);
  create(my_diffracto, "Diffractometer", nc);
  create(Moniteur, "Moniteur", nc);
  create(step_size, "Step_size", nc);
  create(longueur_d_onde, "longueur d'onde", nc);
  create(p1, "p1", nc);
  create(p2, "p2", nc);
  create(pattern, "pattern_features", nc);
  create(set_pattern, "pattern_features_in_setting_file", nc);
  create(PRF_pattern, "PRF_attern_features", nc);
  create(set_PRF_pattern, "PRF_pattern_features_in_setting_file", nc);
  create(ZLF_pattern, "ZLF_attern_features", nc);
  create(set_ZLF_pattern, "ZLF_pattern_features_in_setting_file", nc);
  create(MIC_pattern, "MIC_pattern_features", nc);
  create(set_MIC_pattern, "MIC_pattern_features_in_setting_file", nc);
  create(trace_pattern, "trace_pattern", nc);
  create(trace_section, "trace_section", n_sections);
  create(Codage_reflexion, "codage_reflexion", nr);
  create(I_vect_K, "indice de Vk", nr);
  create(num_phase, "num_phase", nr);
  create(hkl, "hkl", nr);
  create(num_lamda, "num_lamda ", nr);
  create(ALOW, "angle_min_zone_exclue", n_excluded_max);
  create(AHIGH, "angle_max_zone_exclue", n_excluded_max);
  create(vecteur_k, "vecteur_k", n_phases_max, n_vectors_max);
  create(write_indices_reflexion, "display_indices", n_phases_max);
  create(write_position_reflexion, "display_position", n_phases_max);
  // n_programs covers the 10 built-in slots and the 12 user programs: user_version_slot(12) is 22,
  // the last element.
  create(version, "version", n_programs);
  create(nb_dos_arg, "nb_dos_arg", n_programs);
  create(tessival_progr, "tessival_progr", n_user_programs);
  create(user_progr_name, "user_prog_name", n_user_programs);
  create(user_progr, "user_progr", n_user_programs);
  create(user_progr_help, "user_progr_help", n_user_programs);
  create(web_site_name, "web_site_name", n_web_sites);
  create(web_site_address, "web_site_address", n_web_sites);
  create(web_site_comment, "web_site_comment", n_web_sites);
  create(user_file_extension, "User_file_extension", n_user_files);
  create(user_file_type, "User_file_type", n_user_files);
  // The sigma arrays follow the store's size: a pattern copied into them
  // never runs past their end.
  create(sigY, "sigY", np, sigma_arrays ? nc : 1);
  // The flags have one element per pattern even when sigY has a single column, so a pattern number
  // valid for sigma is not always a valid column of sigY.
  create(sigma, "sigma", nc);
  create(raw_sigma, "raw_sigma", nc);
  allocate_tmp_arrays();
}

// X, Y and sigY are not resized here: after a change of MaxPoints the working arrays and the store
// differ in length until allocate_arrays runs too.
void allocate_tmp_arrays() {
  create(tmp_ALOW, "tmp_angle_min_zone_exclue", n_excluded_max);
  create(tmp_AHIGH, "tmp_angle_max_zone_exclue", n_excluded_max);
  create(tmp_X, "tmp_x", MaxPoints);
  create(tmp_Y, "tmp_y", MaxPoints);
  create(tmp_sigY, "tmp_sigY", MaxPoints);
}

void write_err(std::string_view name) {
  std::string n(name);
  n.erase(n.find_last_not_of(' ') + 1);
  const std::string text = "! Problem to allocate memory for \"" + n + "\" array: Program will be stop!";
  realwin::message_box(text, "Tarquil memory allocation: ");
  // Released before the throw, so code that catches program_stop finds the store unallocated, not
  // partly filled.
  deallocate_arrays();
  throw crystlib::program_stop(text, 1);
}

// An array added to allocate_arrays needs its release here as well. Counters such as Npat and the
// three dimensions keep their values, so they do not tell whether the store exists.
void deallocate_arrays() {
  release(data_file);
  release(tarquil_data_file);
  release(tarquil_raw_data_file);
  release(prof_fit_file);
  release(MIC_file);
  release(MIC_Format_Fichier);
  release(ZV_format);
  release(nombre_de_points);
  release(X);
  release(Y);
  release(sigY);
  release(sigma);
  release(raw_sigma);
  release(fit_point);
  release(Xmin);
  release(Xmax);
  release(Ymin);
  release(Ymax);
  release(my_diffracto);
  release(Moniteur);
  release(step_size);
  release(longueur_d_onde);
  release(p1);
  release(p2);
  release(pattern);
  release(set_pattern);
  release(PRF_pattern);
  release(set_PRF_pattern);
  release(ZLF_pattern);
  release(set_ZLF_pattern);
  release(MIC_pattern);
  release(set_MIC_pattern);
  release(trace_pattern);
  release(trace_section);
  release(Codage_reflexion);
  release(I_vect_K);
  release(num_phase);
  release(hkl);
  release(num_lamda);
  // angle_min_zone_exclue is a reference to this array and is emptied with it; aliases need no
  // release of their own.
  release(ALOW);
  release(AHIGH);
  release(vecteur_k);
  release(version);
  release(user_progr);
  release(user_progr_name);
  release(user_progr_help);
  release(nb_dos_arg);
  release(tessival_progr);
  release(web_site_name);
  release(web_site_address);
  release(web_site_comment);
  release(user_file_extension);
  release(user_file_type);
  // The peak arrays, like the IRESO and XRDML ones below, are not created by allocate_arrays and
  // may never have been allocated; release then skips them.
  release(position_pic);
  release(intensite_pic);
  release(background_pic);
  release(write_indices_reflexion);
  release(write_position_reflexion);
  release(X_IRESO_4);
  release(HG_IRESO_4);
  release(HL_IRESO_4);
  release(XRDML_line);
  release(XRDML_intensities_line);
}

}  // namespace tarquil::tarquil_params
