// Module random_gener: interactive seeding of the uniform source from
// integers typed by the user.
#include <span>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_random.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"

namespace crystlib::random_gener {

void seed_random_number(std::optional<int> lun_in, std::optional<int> lun_out) {
  const int in = lun_in.value_or(units::stdin_unit);
  const int out = lun_out.value_or(units::stdout_unit);
  const int k = uniform_source::seed_count();
  std::vector<int> seed(static_cast<std::size_t>(k), 0);

  // The prompt always goes to the standard output.
  fortran_format::write_unit(units::stdout_unit, "(A,I2,A)", {" Enter ", k, " integers for random no. seeds: "});
  const fortran_format::io_status st = fortran_format::read_unit(in, "*", {std::span<int>(seed)});
  if (st.iostat != 0) {
    err_random = true;
    err_mess_random = "Seeds for the random generator could not be read; seeds unchanged";
    return;
  }

  // The echo: seven seeds a record, the first record with its label.
  fortran_format::write_unit(out, "(A,7I10:/(7I10))", {" Random no. seeds: ", std::span<const int>(seed)});
  uniform_source::put_seed(seed);
}

}  // namespace crystlib::random_gener
