// Reader of tests/data/linalg_reference.txt: matrices with their
// determinants, inverses and eigen decompositions computed independently
// (numpy/LAPACK in 64 bits, scripts/gen_linalg_reference.py).
#pragma once

#include <complex>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace linalg_ref {

// Matrices row by row: m[i][j] is row i, column j (0-based).
using rmat = std::vector<std::vector<double>>;
using cmat = std::vector<std::vector<std::complex<double>>>;

struct general_case {
  int n = 0;
  double cond = 0;
  rmat a;
  double det = 0;
  rmat inv;
};
struct symm_case {
  int n = 0;
  rmat a;
  std::vector<double> eval;
  rmat evec;
};
struct herm_case {
  int n = 0;
  cmat a;
  std::vector<double> eval;
  cmat evec;
};
struct reference {
  std::vector<general_case> general;
  std::vector<symm_case> symm;
  std::vector<herm_case> herm;
};

// Extraction stops at the first word that is not a number, so "1 2 x 3" gives {1, 2} and a line
// that starts with a word gives an empty vector.
inline std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

inline reference load() {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/linalg_reference.txt");
  if (!f) throw std::runtime_error("linalg_reference.txt not found");
  reference r;
  std::string line;
  // Reads into the same line variable as the main loop, so each call moves the file on by one
  // line. An early end throws, so a shortened file cannot pass as smaller matrices.
  auto next = [&]() {
    if (!std::getline(f, line)) throw std::runtime_error("linalg_reference.txt truncated");
    return line;
  };
  auto real_rows = [&](int n) {
    rmat m;
    for (int i = 0; i < n; ++i) m.push_back(numbers(next()));
    return m;
  };
  // Each row holds real and imaginary parts in turn: "1 0 2 -3" becomes 1+0i and 2-3i.
  auto cplx_rows = [&](int n) {
    cmat m;
    for (int i = 0; i < n; ++i) {
      const auto v = numbers(next());
      std::vector<std::complex<double>> row;
      for (std::size_t k = 0; k + 1 < v.size(); k += 2) row.emplace_back(v[k], v[k + 1]);
      m.push_back(row);
    }
    return m;
  };
  // Drops the text up to and including the first space, the key of the line, and parses the rest:
  // "key 1 2" gives {1, 2}.
  auto tail = [](const std::string& s) { return numbers(s.substr(s.find(' ') + 1)); };
  while (std::getline(f, line)) {
    std::istringstream head(line);
    std::string kind;
    int n;
    head >> kind >> n;
    if (kind == "GENERAL") {
      general_case c;
      c.n = n;
      head >> c.cond;
      c.a = real_rows(n);
      c.det = tail(next())[0];
      // Steps over the line between the determinant and the inverse; without this call it would be
      // parsed as the first row.
      next();
      c.inv = real_rows(n);
      r.general.push_back(c);
    } else if (kind == "SYMM") {
      symm_case c;
      c.n = n;
      c.a = real_rows(n);
      c.eval = tail(next());
      next();
      c.evec = real_rows(n);
      r.symm.push_back(c);
    } else if (kind == "HERM") {
      herm_case c;
      c.n = n;
      c.a = cplx_rows(n);
      c.eval = tail(next());
      next();
      c.evec = cplx_rows(n);
      r.herm.push_back(c);
    }
  }
  return r;
}

// The first successful call reads the file; later calls return the same object, which lives until
// the program ends.
inline const reference& get() {
  static const reference r = load();
  return r;
}

}  // namespace linalg_ref
