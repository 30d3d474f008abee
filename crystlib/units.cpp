// The unit table: C stdio streams behind integer units, with the record
// offsets kept so that a read can be stepped back.
#include "units.h"

#include <algorithm>
#include <climits>
#include <array>
#include <new>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <exception>
#include <system_error>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crystlib::units {
namespace {

namespace fs = std::filesystem;

struct unit_rec {
  std::FILE* f = nullptr;
  bool owned = false;      // opened by open_unit (closed by close_unit)
  bool standard = false;   // 0, 5 or 6
  bool can_read = true;
  bool can_write = true;
  bool scratch = false;
  bool last_was_write = false;
  std::string name;
  // A unit opened by open_unit_staged under a short temporary name (its
  // file's name too long for the usual one): the file it is renamed to.
  std::string staged_target;
  std::vector<long> starts;  // offsets of the records read so far (for backspace)
  // Offset of the next byte to read while records are read in turn, -1 when
  // not known (after a write or a seek): asking the stream each time costs a
  // system call per record.
  long pos = -1;
  // The standard input cannot seek: keep the last record for backspace.
  std::string last_record;
  bool has_last = false;
  bool pushed_back = false;
  // A file opened only for reading is read whole at its first record, and its
  // records are then found in memory: no stream call per record. text holds
  // the file from its first byte; the stream stays where it was (behind pos)
  // until an operation that uses it puts it at pos.
  std::unique_ptr<char[]> text;
  std::size_t text_size = 0;
  enum class text_state : unsigned char { not_read, held, refused } text_as = text_state::not_read;
  bool stream_behind = false;
};

// Puts pending replacements in place (defined with the replacing writers).
void settle_replacements();

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// The records of the units, each made when a unit is first opened: a unit
// never opened reads as closed. The records lie in storage that is never
// written until then (the table of 500 records, written whole when made,
// was some 18 pages a run wrote at its first file though it uses a few
// units); never destroyed, as files may be closed at exit.
class unit_table {
 public:
  // The record of unit k (0..max_unit), made when absent.
  unit_rec& operator[](std::size_t k) {
    if (!made_[k]) make(k);
    return *std::launder(reinterpret_cast<unit_rec*>(storage_[k]));
  }
  // The record of unit k, null when never made (the unit is closed).
  unit_rec* peek(std::size_t k) {
    return made_[k] ? std::launder(reinterpret_cast<unit_rec*>(storage_[k])) : nullptr;
  }

 private:
  void make(std::size_t k) {
    unit_rec* u = ::new (static_cast<void*>(storage_[k])) unit_rec;
    made_[k] = true;
    if (k == stdin_unit) {
      u->f = stdin;
      u->standard = true;
      u->can_write = false;
    } else if (k == stdout_unit || k == stderr_unit) {
      u->f = k == stdout_unit ? stdout : stderr;
      u->standard = true;
      u->can_read = false;
    }
  }
  bool made_[max_unit + 1] = {};
  alignas(unit_rec) unsigned char storage_[max_unit + 1][sizeof(unit_rec)];

 public:
  constexpr unit_table() = default;
};

// (Constant-initialised: no code runs to make it, and its pages stay the
// system's zero pages until a unit's record is made.)
unit_table units_table;

unit_table& table() { return units_table; }

// The record of an open unit, null when the unit is closed or out of range.
// (In line: a reader of a data file asks for it at each of thousands of
// records.)
[[gnu::always_inline]] inline unit_rec* open_rec(int unit) {
  if (unit < 0 || unit > max_unit) return nullptr;
  unit_rec* u;
  if (unit == stdin_unit || unit == stdout_unit || unit == stderr_unit) u = &table()[static_cast<std::size_t>(unit)];
  else u = table().peek(static_cast<std::size_t>(unit));
  return u && u->f ? u : nullptr;
}

unit_rec* get(int unit) { return open_rec(unit); }

// The first output failure and the handler told of it.
std::string first_failure;
bool failure_reported = false;
write_failure_handler failure_handler = nullptr;
output_check output_checker = nullptr;

void output_failed(int unit, const std::string& file) {
  if (!first_failure.empty()) return;
  first_failure = file.empty() ? "unit " + std::to_string(unit) : file;
  if (failure_handler && !failure_reported) {
    failure_reported = true;
    failure_handler(unit, first_failure);
  }
}

bool seekable(const unit_rec& u) { return !(u.standard && u.f == stdin); }

// Closes the record's file; true when its pending output (if any) reached
// the file.
bool close_rec(unit_rec& u, bool remove_file) {
  bool ok = true;
  if (u.f && u.owned) ok = std::fclose(u.f) == 0 || !u.can_write;
  if (u.f && !u.owned) std::fflush(u.f);
  if ((remove_file || u.scratch) && !u.name.empty()) {
    std::error_code ec;
    fs::remove(native_path(u.name), ec);
    ok = true;  // nothing of a deleted file is kept
  }
  bool standard = u.standard;
  u = unit_rec{};
  u.standard = standard;
  return ok;
}

// Closes a file unit and records a failure of its last output.
void close_file_unit(int unit, unit_rec& u, bool remove_file) {
  const std::string name = u.name;
  const bool tracked = u.owned && !u.standard;
  if (!close_rec(u, remove_file) && tracked) output_failed(unit, name);
}

std::string normal_key(std::string_view file) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(native_path(file)), ec);
  if (ec) p = fs::absolute(fs::path(native_path(file)), ec);
  return p.lexically_normal().string();
}

}  // namespace

std::string native_path(std::string_view file) {
  std::string r(file);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

// An existing file about to be emptied for writing, while displaced files
// are held: an empty file of its own takes the name by a rename instead, the
// old file held open, so that its blocks are not freed inside the open (see
// hold_displaced_files). Only where the result is the file truncation gives:
// a regular file of one name (no symbolic or hard link), of this user and
// group, which gets the old mode, and which may be written (a read-only file
// is opened, or refused, as always). Null where that does not hold or a step
// fails; the caller then opens the file as always.
std::FILE* open_over_held(const std::string& name, const char* mode);

int open_unit(int unit, std::string_view file, std::string_view status, std::string_view position,
              std::string_view action, std::string* msg) {
  auto fail = [&](const std::string& m) {
    if (msg) *msg = m;
    return iostat_error;
  };
  if (unit < 1 || unit > max_unit || unit == stdin_unit || unit == stdout_unit)
    return fail("invalid unit number " + std::to_string(unit));
  const std::string st = lower(status), pos = lower(position), act = lower(action);
  const std::string path = native_path(file);
  unit_rec& u = table()[unit];
  if (u.f) close_file_unit(unit, u, false);
  // A file whose replacement is pending is opened as it will stand.
  if (replacement_pending(path)) settle_replacements();

  bool scratch = st == "scratch";
  std::string name = path;
  if (scratch) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = ".";
    static int counter = 0;
    name = (dir / ("tessival_scratch_" + std::to_string(::getpid()) + "_" +
                   std::to_string(unit) + "_" + std::to_string(++counter)))
               .string();
  } else if (path.empty()) {
    return fail("no file name given");
  }
  // (One look at the file tells both whether it exists and what it is.)
  std::error_code ec;
  const fs::file_status found = fs::status(name, ec);
  const bool exists = fs::exists(found);
  if (st == "old" && !exists) return fail("file not found: " + path);
  // A folder opens for reading as if it were an empty file: refused here, so
  // that its name is not taken for an input that holds nothing.
  if (exists && !scratch && fs::is_directory(found)) return fail("a folder, not a file: " + path);
  if (st == "new" && exists) return fail("file already exists: " + path);
  if (!(st == "old" || st == "new" || st == "replace" || st == "unknown" || st == "scratch"))
    return fail("invalid open status: " + std::string(status));

  const bool rd = act != "write";
  const bool wr = act != "read";
  const bool append = pos == "append";
  if (wr && !scratch && output_checker) output_checker(path);
  const char* mode = nullptr;
  if (!wr) {
    mode = "rb";
  } else if (st == "replace" || st == "new" || scratch || !exists) {
    mode = rd ? "w+b" : "wb";
  } else if (append) {
    mode = rd ? "a+b" : "ab";
  } else {
    mode = rd ? "r+b" : "r+b";
  }
  std::FILE* f = nullptr;
  if (exists && !scratch && mode[0] == 'w') f = open_over_held(name, mode);
  if (!f) f = std::fopen(name.c_str(), mode);
  if (!f && wr && !rd && exists) f = std::fopen(name.c_str(), "r+b");
  if (!f) return fail("cannot open file: " + path);
  u.f = f;
  u.owned = true;
  u.can_read = rd;
  u.can_write = wr;
  u.scratch = scratch;
  u.name = scratch ? name : path;
  if (append) std::fseek(f, 0, SEEK_END);
  if (msg) msg->clear();
  return iostat_ok;
}

void close_unit(int unit, std::string_view status) {
  unit_rec* open = open_rec(unit);
  if (!open) return;
  unit_rec& u = *open;
  if (u.standard) {
    std::fflush(u.f);
    return;
  }
  close_file_unit(unit, u, lower(status) == "delete");
}

void close_all() {
  for (int k = 0; k <= max_unit; ++k) {
    unit_rec* u = table().peek(static_cast<std::size_t>(k));
    if (u && u->f && u->owned && !u->standard) close_file_unit(k, *u, false);
  }
  std::fflush(stdout);
}

void set_write_failure_handler(write_failure_handler handler) { failure_handler = handler; }

void set_output_check(output_check check) { output_checker = check; }

std::string first_write_failure() { return first_failure; }

void clear_write_failures() {
  first_failure.clear();
  failure_reported = false;
}

bool is_connected(int unit) { return get(unit) != nullptr; }

bool file_exists(std::string_view file) {
  std::error_code ec;
  return fs::exists(native_path(file), ec);
}

std::string find_any_case(std::string_view file) {
  const std::string given = native_path(file);
  std::error_code ec;
  if (given.empty()) return {};
  if (fs::exists(given, ec)) return std::string(file);
  const fs::path p(given);
  const fs::path dir = p.parent_path();
  const std::string name = p.filename().string();
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string key = lower(name);
  std::vector<std::string> hits;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (lower(n) == key && it->is_regular_file(ec)) hits.push_back(n);
  }
  if (hits.empty()) return {};
  std::sort(hits.begin(), hits.end());
  return dir.empty() ? hits.front() : (dir / hits.front()).string();
}

int unit_of_file(std::string_view file) {
  // Two names of one file normalise alike; before a unit's name is
  // normalised (a system call for each part of its path), the two are
  // compared on the file each names: a name of an existing file and a name
  // of none, or names of two different files, never normalise alike.
  struct stat fs {};
  const bool exists = ::stat(native_path(file).c_str(), &fs) == 0;
  std::string key;
  bool have_key = false;
  for (int k = 1; k <= max_unit; ++k) {
    const unit_rec* made = table().peek(static_cast<std::size_t>(k));
    if (!made || !made->f || made->name.empty()) continue;
    const unit_rec& u = *made;
    struct stat us {};
    const bool u_exists = ::stat(native_path(u.name).c_str(), &us) == 0;
    if (u_exists != exists || (exists && (us.st_dev != fs.st_dev || us.st_ino != fs.st_ino))) continue;
    if (!have_key) {
      key = normal_key(file);
      have_key = true;
    }
    if (normal_key(u.name) == key) return k;
  }
  return 0;
}

std::string name_of_unit(int unit) {
  const unit_rec* u = get(unit);
  return u ? u->name : std::string();
}

int free_unit(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, max_unit);
  for (int k = first; k <= last; ++k) {
    if (k == stdin_unit || k == stdout_unit) continue;
    if (!open_rec(k)) return k;
  }
  return 0;
}

namespace {
// One record through the stream's buffer: at once (getline) when unbounded,
// else a character at a time up to two past max_length (a CR and the line
// end are not counted). Returns the bytes taken (-1 at the end of the file);
// *too_long when the record goes on beyond max_length characters (the
// stream is then left inside it).
ssize_t take_record(std::FILE* f, char*& p, std::size_t& cap, std::size_t max_length, bool* too_long) {
  *too_long = false;
  if (max_length == std::numeric_limits<std::size_t>::max()) return getline(&p, &cap, f);
  // The line end and a CR before it are not counted.
  const std::size_t limit = max_length + 2;
  std::size_t got = 0;
  for (;;) {
    const int c = getc_unlocked(f);
    if (c == EOF) break;
    if (got + 1 >= cap) {
      const std::size_t want = std::max<std::size_t>(256, cap * 2);
      char* q = static_cast<char*>(std::realloc(p, want));
      if (!q) return -1;
      p = q;
      cap = want;
    }
    p[got++] = static_cast<char>(c);
    if (c == '\n') break;
    if (got >= limit) {
      *too_long = true;
      return static_cast<ssize_t>(got);
    }
  }
  if (got == 0) return -1;
  std::size_t n = got;
  if (p[n - 1] == '\n') --n;
  if (n > 0 && p[n - 1] == '\r') --n;
  if (n > max_length) *too_long = true;
  return static_cast<ssize_t>(got);
}

// Files larger than this are read through the stream, a record at a time.
constexpr std::size_t max_text_bytes = std::size_t{64} << 20;

// Puts the stream at the unit's position when records were taken from its text.
void sync_stream(unit_rec& u) {
  if (!u.stream_behind) return;
  u.stream_behind = false;
  if (std::fseek(u.f, u.pos, SEEK_SET) != 0) u.pos = -1;
}

// Reads the whole file of a read-only unit into its text; false when it is
// not a regular file, too large or cannot be read (its records then come
// through the stream).
bool load_text(unit_rec& u) {
  u.text_as = unit_rec::text_state::refused;
  const int fd = ::fileno(u.f);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::size_t>(st.st_size) > max_text_bytes)
    return false;
  // (Not filled first: every byte is read over.)
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, text.get() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  u.text = std::move(text);
  u.text_size = size;
  u.text_as = unit_rec::text_state::held;
  return true;
}

// The next record of a unit whose text is held, from its known position;
// false at the text's end, with a record pushed back or with the position
// unknown (the general reading then takes it). (Inlined into the record
// readers: a data file's reader asks for thousands of records in turn, and
// this part needs no frame of its own.)
[[gnu::always_inline]] inline bool record_from_held_text(unit_rec& u, std::string& line) {
  if (u.pushed_back || u.pos < 0 || static_cast<std::size_t>(u.pos) >= u.text_size) return false;
  const std::size_t start = static_cast<std::size_t>(u.pos);
  const char* const d = u.text.get();
  const void* nl = std::memchr(d + start, '\n', u.text_size - start);
  const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - d) : u.text_size;
  std::size_t n = end - start;
  if (n > 0 && d[end - 1] == '\r') --n;
  // (Appended to the emptied line: the text never overlaps the line, which
  // assign would check for each record.)
  line.clear();
  line.append(d + start, n);
  if (start == 0) [[unlikely]]
    drop_utf8_bom(line);
  u.starts.push_back(u.pos);
  u.pos = static_cast<long>(nl ? end + 1 : end);
  u.stream_behind = true;
  return true;
}

// The next record of a read-only file unit from its text; false when the
// text does not serve (not held, or at its end: the stream then says whether
// the file ends there).
bool record_from_text(unit_rec& u, std::string& line) {
  if (u.text_as == unit_rec::text_state::refused || u.pushed_back) return false;
  if (u.text_as == unit_rec::text_state::not_read && !load_text(u)) return false;
  if (u.pos < 0) u.pos = std::ftell(u.f);
  return record_from_held_text(u, line);
}

int read_record_upto(int unit, std::string& line, std::size_t max_length) {
  unit_rec* u = get(unit);
  line.clear();
  if (!u || !u->can_read) return iostat_error;
  if (!u->can_write && u->owned && !u->standard && max_length == std::numeric_limits<std::size_t>::max() &&
      record_from_text(*u, line))
    return iostat_ok;
  sync_stream(*u);
  if (!seekable(*u)) {
    if (u->pushed_back) {
      u->pushed_back = false;
      line = u->last_record;
      return iostat_ok;
    }
  } else if (u->last_was_write) {
    std::fseek(u->f, 0, SEEK_CUR);  // required between a write and a read
    u->last_was_write = false;
  }
  long start = 0;
  if (seekable(*u)) {
    if (u->pos < 0) u->pos = std::ftell(u->f);
    start = u->pos;
  }
  // The record through the stream's buffer at once (getline), not a call
  // per character.
  thread_local struct record_buffer {
    char* p = nullptr;
    std::size_t cap = 0;
    ~record_buffer() { std::free(p); }
  } buf;
  bool too_long = false;
  const ssize_t got = take_record(u->f, buf.p, buf.cap, max_length, &too_long);
  if (too_long) {
    line.assign(buf.p, std::min<std::size_t>(static_cast<std::size_t>(got), max_length));
    // A file stays before the record; a stream cannot go back.
    u->pos = -1;
    if (seekable(*u) && start >= 0 && std::fseek(u->f, start, SEEK_SET) == 0) u->pos = start;
    return iostat_record_too_long;
  }
  const bool any = got > 0;
  const bool ended = any && buf.p[got - 1] == '\n';
  if (any) line.assign(buf.p, static_cast<std::size_t>(got) - (ended ? 1 : 0));
  if (start >= 0 && u->pos >= 0) u->pos = start + static_cast<long>(line.size()) + (ended ? 1 : 0);
  if (!any) {
    if (std::ferror(u->f)) {
      std::clearerr(u->f);
      return iostat_error;
    }
    std::clearerr(u->f);
    return iostat_end;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (seekable(*u) && start == 0) drop_utf8_bom(line);
  if (seekable(*u)) {
    u->starts.push_back(start);
  } else {
    u->last_record = line;
    u->has_last = true;
  }
  return iostat_ok;
}

}  // namespace

int read_record(int unit, std::string& line) {
  // A read-only file already held in memory gives its next record without
  // the general reading's checks (a reader of a data file asks for
  // thousands in turn); any other state, and the text's end, go through it.
  if (unit_rec* open = open_rec(unit)) {
    unit_rec& u = *open;
    if (u.text_as == unit_rec::text_state::held && u.f && u.can_read && !u.can_write && u.owned && !u.standard &&
        record_from_held_text(u, line))
      return iostat_ok;
  }
  return read_record_upto(unit, line, std::numeric_limits<std::size_t>::max());
}

int read_record_bounded(int unit, std::string& line, std::size_t max_length) {
  return read_record_upto(unit, line, max_length);
}

held_records::held_records(int unit) {
  unit_rec* open = open_rec(unit);
  if (!open) return;
  unit_rec& u = *open;
  // (The conditions of read_record's reading from the text.)
  if (u.text_as != unit_rec::text_state::held || !u.f || !u.can_read || u.can_write || !u.owned || u.standard ||
      u.pushed_back || u.pos <= 0)
    return;
  unit_ = open;
  starts_ = &u.starts;
  text_ = u.text.get();
  size_ = u.text_size;
  pos_ = first_ = static_cast<std::size_t>(u.pos);
}

held_records::~held_records() {
  if (!unit_ || pos_ == first_) return;
  unit_rec& u = *static_cast<unit_rec*>(unit_);
  u.pos = static_cast<long>(pos_);
  u.stream_behind = true;
}

namespace {
int write_text(int unit, std::string_view text, bool end_record) {
  unit_rec* u = get(unit);
  if (!u || !u->can_write) return iostat_error;
  if (seekable(*u) && !u->last_was_write && !u->standard) {
    std::fseek(u->f, 0, SEEK_CUR);  // required between a read and a write
  }
  u->last_was_write = true;
  u->pos = -1;
  const bool failed = (!text.empty() && std::fwrite(text.data(), 1, text.size(), u->f) != text.size()) ||
                      (end_record && std::fputc('\n', u->f) == EOF);
  if (!failed) return iostat_ok;
  if (u->owned && !u->standard) output_failed(unit, u->name);
  return iostat_error;
}
}  // namespace

int write_record(int unit, std::string_view text) { return write_text(unit, text, true); }

bool same_destination(int unit_a, int unit_b) {
  unit_rec* a = get(unit_a);
  unit_rec* b = get(unit_b);
  if (!a || !b) return false;
  if (a == b) return true;
  struct stat sa {}, sb {};
  const int fa = ::fileno(a->f), fb = ::fileno(b->f);
  return fa >= 0 && fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int write_error_copy(int shown_on, std::string_view text) {
  if (same_destination(shown_on, stderr_unit)) return iostat_ok;
  return write_record(stderr_unit, text);
}
int write_partial(int unit, std::string_view text) { return write_text(unit, text, false); }

int rewind_unit(int unit) {
  unit_rec* u = get(unit);
  if (!u) return iostat_error;
  if (!seekable(*u)) return iostat_error;
  std::fflush(u->f);
  std::rewind(u->f);
  u->pos = -1;
  u->stream_behind = false;
  // Read again from the file, which may have changed.
  u->text.reset();
  u->text_size = 0;
  u->text_as = unit_rec::text_state::not_read;
  u->starts.clear();
  u->last_was_write = false;
  return iostat_ok;
}

long long records_left_bound(int unit) {
  unit_rec* u = get(unit);
  if (!u || !u->can_read || !seekable(*u)) return -1;
  sync_stream(*u);
  const long pos = std::ftell(u->f);
  struct stat st {};
  if (pos < 0 || ::fstat(::fileno(u->f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Every record but a last unterminated one ends in a line end, so no more
  // records follow than bytes, plus that one.
  return std::max<long long>(0, static_cast<long long>(st.st_size) - pos) + 1;
}

int backspace_unit(int unit) {
  unit_rec* u = get(unit);
  if (!u) return iostat_error;
  if (!seekable(*u)) {
    if (!u->has_last) return iostat_error;
    u->pushed_back = true;
    return iostat_ok;
  }
  if (u->last_was_write) {
    // After a write, step back over the record just written.
    std::fflush(u->f);
    long pos = std::ftell(u->f);
    if (pos <= 0) return iostat_ok;
    long p = pos - 1;  // the newline that ended the last record
    while (p > 0) {
      std::fseek(u->f, p - 1, SEEK_SET);
      if (std::fgetc(u->f) == '\n') break;
      --p;
    }
    std::fseek(u->f, p, SEEK_SET);
    u->pos = -1;
    u->last_was_write = false;
    return iostat_ok;
  }
  if (u->starts.empty()) return iostat_ok;  // at the first record: nothing to do
  long start = u->starts.back();
  u->starts.pop_back();
  if (u->text_as == unit_rec::text_state::held) {
    // Records come from the text: the stream is put there when it is used.
    u->pos = start;
    u->stream_behind = true;
    return iostat_ok;
  }
  std::clearerr(u->f);
  std::fseek(u->f, start, SEEK_SET);
  u->pos = -1;
  return iostat_ok;
}

void flush_unit(int unit) {
  unit_rec* u = get(unit);
  if (u && std::fflush(u->f) != 0 && u->owned && !u->standard) output_failed(unit, u->name);
}

namespace {

// Writes all of text to the descriptor, retrying short writes.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int open_unit_on_text(int unit, std::string_view name, std::string_view text) {
  if (unit < 1 || unit > max_unit || unit == stdin_unit || unit == stdout_unit) return iostat_error;
  unit_rec& u = table()[unit];
  if (u.f) close_file_unit(unit, u, false);
  // An unnamed file in memory (no directory entry, no disk), else an unnamed
  // temporary file.
#if defined(__linux__) && defined(MFD_CLOEXEC)
  int fd = ::memfd_create("unit_text", MFD_CLOEXEC);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
  if (fd >= 0 && !f) ::close(fd);
  if (!f) f = std::tmpfile();
#else
  std::FILE* f = std::tmpfile();
#endif
  if (!f) return iostat_error;
  if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) || std::fflush(f) != 0 ||
      std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return iostat_error;
  }
  u.f = f;
  u.owned = true;
  u.can_read = true;
  u.can_write = false;
  u.name = native_path(name);
  return iostat_ok;
}

namespace {

// The process's file-creation mask, read without changing it (a new file
// gets the mode an ordinary open would give it); 022 when it cannot be read.
// Read once: none of the programs changes its mask, and each read opened
// /proc (four opens of an engine run's end).
mode_t read_umask() {
  std::FILE* f = std::fopen("/proc/self/status", "rb");
  mode_t mask = 022;
  if (!f) return mask;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) {
    unsigned m = 0;
    if (std::sscanf(buf, "Umask: %o", &m) == 1) {
      mask = static_cast<mode_t>(m);
      break;
    }
  }
  std::fclose(f);
  return mask;
}
mode_t current_umask() {
  static const mode_t mask = read_umask();
  return mask;
}

}  // namespace

namespace {

// A replacement written while a batch is open: its temporary, complete and
// still open, waits to be flushed and renamed onto its target.
struct pending_replacement {
  int fd = -1;
  std::string temp, target;
  std::string key;  // the target as file_key gives it
  // Put in place only when this returns true (write_file_replacing_if).
  const std::function<bool()>* decide = nullptr;
};

// One spelling for every name of a file: absolute, without "." and "..",
// symbolic links followed as far as they exist, so that "./a.prf", "a.prf"
// and a link to it find the one pending replacement.
std::string full_file_key(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec) {
    ec.clear();
    p = fs::absolute(path, ec).lexically_normal();
    if (ec) p = path.lexically_normal();
  }
  return p.string();
}

// The keys of the folders of files written while a batch is pending, by
// the folder's absolute spelling, with the folder's device and inode: a
// folder's key is found once a batch (the end of a run asks for the keys of
// a dozen files in one or two folders, and following each folder's links
// again for every file cost as much as writing a file). A folder that is
// another one now (its inode differs) is looked up again; the keys are
// forgotten when the batch is settled.
struct folder_key {
  std::string spelled, key;
  dev_t dev;
  ino_t ino;
};
struct folder_keys {
  std::mutex lock;
  std::vector<folder_key> known;
};
folder_keys& folders() {
  // Never destroyed: a batch left pending is settled at exit.
  static folder_keys* f = new folder_keys;
  return *f;
}
void forget_folder_keys() {
  folder_keys& f = folders();
  const std::lock_guard<std::mutex> lock(f.lock);
  f.known.clear();
}

// The key of a name in a folder that exists is the folder's key and the
// name, unless the name is itself a symbolic link (or "." or ".."), which
// takes the whole lookup.
std::string file_key(const std::string& path) {
  const fs::path p(path);
  const fs::path name = p.filename();
  if (name.empty() || name == "." || name == "..") return full_file_key(p);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return full_file_key(p);
  std::error_code ec;
  const fs::path dir = fs::absolute(p.has_parent_path() ? p.parent_path() : fs::path("."), ec);
  struct stat ds {};
  if (ec || ::stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return full_file_key(p);
  folder_keys& f = folders();
  const std::lock_guard<std::mutex> lock(f.lock);
  for (folder_key& k : f.known)
    if (k.spelled == dir.native()) {
      if (k.dev != ds.st_dev || k.ino != ds.st_ino) {
        k.key = full_file_key(dir);
        k.dev = ds.st_dev;
        k.ino = ds.st_ino;
      }
      return (fs::path(k.key) / name).string();
    }
  std::string key = full_file_key(dir);
  if (f.known.size() < 64) f.known.push_back({dir.native(), key, ds.st_dev, ds.st_ino});
  return (fs::path(key) / name).string();
}

constexpr std::size_t max_pending = 64;

struct replacement_batches {
  int depth = 0;  // batches open (nested ones join the outermost)
  std::vector<pending_replacement> pending;
  std::string failed;  // the first file a settling could not put in place
};
replacement_batches& batches() {
  static replacement_batches b;
  return b;
}

// Flushes one temporary to disk and renames it onto its target; false (the
// temporary removed, the target untouched) when either fails.
bool put_in_place(int fd, const std::string& temp, const std::string& target) {
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The renames into a directory made durable with it.
void sync_directory(const std::string& dir) {
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// A replacement left pending when the program ends inside a batch (a stop
// on an error) is still put in place, as it would have been without the
// batch.
void finish_at_exit() { settle_replacements(); }

// The body of the replacing writers: content(fd) writes the whole file on
// the temporary and tells whether every write succeeded.
template <class Content>
int replace_file(std::string_view file, Content&& content, std::string* msg) {
  auto fail = [&](const char* why) {
    if (msg) *msg = why;
    return iostat_error;
  };
  const std::string path = native_path(file);
  if (path.empty()) return fail("open");
  if (output_checker) output_checker(path);
  if (const int u = unit_of_file(path); u > 0) close_unit(u);
  // A symbolic link is written through: the file it names is the one
  // replaced, and the link stays.
  std::error_code ec;
  fs::path target(path);
  if (fs::is_symlink(target, ec)) {
    const fs::path named = fs::read_symlink(target, ec);
    if (ec) return fail("open");
    target = named.is_absolute() ? named : target.parent_path() / named;
  }
  // A file still waiting in the batch is put in place first, so that this
  // version is checked against it and lands after it.
  replacement_batches& b = batches();
  const std::string key = b.pending.empty() && b.depth == 0 ? std::string() : file_key(target.string());
  for (const pending_replacement& p : b.pending)
    if (p.key == key) {
      settle_replacements();
      break;
    }
  // An existing target keeps its mode, and one the user may not write is
  // refused rather than replaced.
  mode_t mode = 0;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // The superuser passes every access check, so a file that nobody may
    // write is refused on its mode as well.
    const bool read_only = ::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
    if (!S_ISREG(st.st_mode) || read_only) return fail("open");
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail("open");
  } else {
    mode = 0666 & ~current_umask();
  }
  // A temporary of its own in the target's directory, created exclusively so
  // that neither a planted link nor a second writer is ever shared.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A name too long to take the template's eight characters (a name of up
  // to 255 bytes is a file the system takes) gets a short temporary name.
  const std::string own = target.filename().string();
  std::string templ =
      (dir / (own.size() + 8 <= NAME_MAX ? "." + own + ".XXXXXX" : std::string(".part.XXXXXX"))).string();
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return fail("open");
  const std::string temp(name.data());
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && content(fd);
  if (ok && b.depth > 0) {
    // In a batch: the file's writing to disk is started now and waited for
    // when the batch ends, together with the others'.
#if defined(SYNC_FILE_RANGE_WRITE)
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    b.pending.push_back({fd, temp, target.string(), key});
    // (Each pending file holds a descriptor: a long batch is put in place
    // in parts.)
    if (b.pending.size() >= max_pending) settle_replacements();
    if (msg) msg->clear();
    return iostat_ok;
  }
  if (!ok) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail("write");
  }
  if (!put_in_place(fd, temp, target.string())) return fail("write");
  sync_directory(dir.string());
  if (msg) msg->clear();
  return iostat_ok;
}
}  // namespace

replacement_batch::replacement_batch() {
  // (The record made before the handler is registered, so that it is still
  // there when the handler runs.)
  replacement_batches& b = batches();
  static const bool registered = std::atexit(finish_at_exit) == 0;
  (void)registered;
  ++b.depth;
}

replacement_batch::~replacement_batch() {
  if (--batches().depth == 0) settle_replacements();
}

namespace {
// Files displaced by a rename and held open (hold_displaced_files).
struct displaced_files {
  bool hold = false;
  std::vector<int> fds;
};
displaced_files& displaced() {
  static displaced_files d;
  return d;
}

// A descriptor on the regular file the name stands for now, which a rename
// is about to displace; -1 when the hold is off or there is none.
int hold_displaced(const std::string& target) {
  if (!displaced().hold) return -1;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Flushes every pending file to disk (flushed[i]: its fsync succeeded), the
// flushes at the same time: each one waits for the device to empty its
// write cache (a few ms here even when nothing is left to write), and
// flushes made at once share the commits and the device's cache flushes
// where flushes made in turn waited for one each. The first file is flushed
// by the caller, the others by helper threads (at most max_flushers, each
// taking every max_flushers-th file), all joined before the return; where a
// thread cannot be started, its files are flushed by the caller.
constexpr std::size_t max_flushers = 8;

// The files one flusher takes: every stride-th from first.
struct flush_share {
  const std::vector<pending_replacement>* pending;
  std::vector<char>* flushed;
  std::size_t first, stride;
};
void flush_files(const flush_share& s) {
  for (std::size_t i = s.first; i < s.pending->size(); i += s.stride)
    (*s.flushed)[i] = ::fsync((*s.pending)[i].fd) == 0;
}
void* flush_files_thread(void* share) {
  flush_files(*static_cast<const flush_share*>(share));
  return nullptr;
}

// meanwhile (when given) runs in the caller's thread after its own files,
// while the helpers flush theirs.
void flush_together(const std::vector<pending_replacement>& pending, std::vector<char>& flushed,
                    const std::function<void()>& meanwhile) {
  const std::size_t n = pending.size();
  if (n == 0) {
    if (meanwhile) meanwhile();
    return;
  }
  const std::size_t stride = std::min(n, max_flushers);
  std::array<flush_share, max_flushers> shares;
  for (std::size_t t = 0; t < stride; ++t) shares[t] = {&pending, &flushed, t, stride};
  // The helpers are plain threads that touch no heap: a thread that frees
  // memory (as std::thread's own record is freed in the thread) first makes
  // an allocator arena of its own, four system calls and a few page faults
  // that its join waited for.
  std::array<pthread_t, max_flushers> helpers{};
  std::array<bool, max_flushers> started{};
  for (std::size_t t = 1; t < stride; ++t)
    started[t] = ::pthread_create(&helpers[t], nullptr, flush_files_thread, &shares[t]) == 0;
  flush_files(shares[0]);
  // (The helpers are joined whatever meanwhile does: they read the lists.)
  std::exception_ptr stopped;
  if (meanwhile) {
    try {
      meanwhile();
    } catch (...) {
      stopped = std::current_exception();
    }
  }
  // Where a thread could not be started, its files are flushed here.
  for (std::size_t t = 1; t < stride; ++t) {
    if (started[t])
      ::pthread_join(helpers[t], nullptr);
    else
      flush_files(shares[t]);
  }
  if (stopped) std::rethrow_exception(stopped);
}

// Puts the pending replacements in place; the first file that could not be
// is kept for finish_replacements to report.
void settle_replacements() {
  replacement_batches& b = batches();
  std::vector<pending_replacement> pending;
  pending.swap(b.pending);
  forget_folder_keys();
  // Every file is flushed before any is renamed: the flushes then share the
  // system's commits of its journal, where a flush after a rename waited for
  // a commit of its own (a few ms each); the renames follow in the order the
  // files were written, once every flush has ended.
  std::vector<char> flushed(pending.size());
  // A file that waits for a decision has it taken while the files flush;
  // one whose decision could not be taken (the decision stopped) stays out,
  // and the stop is passed on once the others are in place.
  std::vector<char> wanted(pending.size(), 1);
  std::exception_ptr stopped;
  flush_together(pending, flushed, [&] {
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (!pending[i].decide) continue;
      try {
        wanted[i] = (*pending[i].decide)();
      } catch (...) {
        wanted[i] = 0;
        if (!stopped) stopped = std::current_exception();
      }
    }
  });
  for (std::size_t i = 0; i < pending.size(); ++i) flushed[i] = (::close(pending[i].fd) == 0) && flushed[i];
  // The directories are not flushed: each file already stands whole on
  // disk, so a crash before the file system's next commit leaves the old
  // file or the new one (kept as its temporary), never part of one; only
  // the rename may be lost, as a listing written in place may be. That
  // flush was a second commit to wait for at the end of every run.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const pending_replacement& p = pending[i];
    if (!wanted[i]) {
      ::unlink(p.temp.c_str());
      continue;
    }
    const int held = flushed[i] ? hold_displaced(p.target) : -1;
    if (!flushed[i] || ::rename(p.temp.c_str(), p.target.c_str()) != 0) {
      ::unlink(p.temp.c_str());
      if (b.failed.empty()) b.failed = p.target;
      if (held >= 0) ::close(held);
    } else if (held >= 0) {
      displaced().fds.push_back(held);
    }
  }
  if (stopped) std::rethrow_exception(stopped);
}
}  // namespace

void hold_displaced_files(bool on) { displaced().hold = on; }

std::FILE* open_over_held(const std::string& name, const char* mode) {
  if (!displaced().hold) return nullptr;
  struct stat old {};
  if (::lstat(name.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1 || old.st_uid != ::geteuid() ||
      old.st_size == 0 || (old.st_mode & 0222) == 0 || ::access(name.c_str(), W_OK) != 0)
    return nullptr;
  const fs::path target(name);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string templ = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat made {};
  const int held = hold_displaced(name);
  std::FILE* f = nullptr;
  if (held >= 0 && ::fstat(held, &made) == 0 && made.st_ino == old.st_ino && made.st_dev == old.st_dev &&
      ::fstat(fd, &made) == 0 && made.st_gid == old.st_gid && ::fchmod(fd, old.st_mode & 07777) == 0 &&
      ::rename(templ.c_str(), name.c_str()) == 0) {
    f = ::fdopen(fd, mode);
    if (f) {
      displaced().fds.push_back(held);
      return f;
    }
    // (The name already stands for the new, empty file: opened again below.)
    ::close(fd);
    displaced().fds.push_back(held);
    return nullptr;
  }
  ::close(fd);
  ::unlink(templ.c_str());
  if (held >= 0) ::close(held);
  return nullptr;
}

void close_when_released(int fd) {
  if (fd < 0) return;
  if (displaced().hold)
    displaced().fds.push_back(fd);
  else
    ::close(fd);
}

namespace {

// What the releasing child does, in a block of its own with its stack, so
// that it reads nothing this process changes or frees: the descriptors kept
// while the others are let go (sorted: the held files and the gate), then
// the held files, follow the record.
struct release_plan {
  int gate;          // read end of the pipe this process holds open
  std::size_t keep;  // descriptors kept
  std::size_t held;  // held files
  int* fds() { return reinterpret_cast<int*>(this + 1); }
  const int* fds() const { return reinterpret_cast<const int*>(this + 1); }
};

// (Under the sanitizers, whose checks keep data per thread, the child is a
// fork.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRYSTLIB_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CRYSTLIB_SANITIZED_BUILD 1
#endif
#endif
#if defined(__x86_64__) && defined(__linux__) && !defined(CRYSTLIB_SANITIZED_BUILD)
#define CRYSTLIB_RELEASE_SHARING_MEMORY 1
// Under valgrind, which runs no child that shares memory without being a
// thread, the child is a fork.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define CRYSTLIB_SHARED_CHILD_RUNS (!RUNNING_ON_VALGRIND)
#else
#define CRYSTLIB_SHARED_CHILD_RUNS true
#endif
// A system call made without the C library: the releasing child shares
// this process's memory, its thread data (errno) included, and must not
// write it.
long raw_call(long nr, long a = 0, long b = 0, long c = 0) {
  long r;
  asm volatile("syscall" : "=a"(r) : "a"(nr), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return r;
}

// The child's work: every descriptor but the gate and the held files let
// go (the console, pipes a caller reads to their end, the program's files),
// the gate waited for, then the held files let go.
int release_in_child(void* arg) {
  const release_plan& p = *static_cast<const release_plan*>(arg);
  const int* fds = p.fds();
  long from = 0;
  for (std::size_t i = 0; i < p.keep; ++i) {
    if (fds[i] > from) raw_call(SYS_close_range, from, fds[i] - 1, 0);
    from = fds[i] + 1;
  }
  if (raw_call(SYS_close_range, from, static_cast<long>(~0U), 0) != 0)
    for (long fd = from; fd < 1024; ++fd) raw_call(SYS_close, fd);
  char c;
  while (raw_call(SYS_read, p.gate, reinterpret_cast<long>(&c), 1) == -EINTR) {
  }
  for (std::size_t i = 0; i < p.held; ++i) raw_call(SYS_close, fds[p.keep + i]);
  return 0;
}
#endif

}  // namespace

int release_displaced_files() {
  std::vector<int> fds;
  fds.swap(displaced().fds);
  if (fds.empty()) return 0;
  auto close_all = [&fds] {
    for (const int fd : fds) ::close(fd);
  };
  // The child waits for the end of the pipe this process holds: this
  // process's descriptors on the files are closed before it, so that the
  // child's are the last ones whichever runs first.
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    close_all();
    return -1;
  }
  // (Made before the child starts: the child only closes, reads and exits.)
  std::vector<int> keep(fds);
  keep.push_back(gate[0]);
  std::sort(keep.begin(), keep.end());
  pid_t pid = -1;
#if defined(CRYSTLIB_RELEASE_SHARING_MEMORY)
  // The child shares this process's memory rather than copying it: a copy
  // of the address space (a fork) costs the exit of every run a quarter of
  // a millisecond for a child that only closes descriptors. It runs on a
  // stack of its own, with its plan beside it, in a block this process
  // never touches again; its descriptors are its own copies. Where such a
  // child cannot be made (under valgrind, say), a fork does the same.
  constexpr std::size_t child_stack = 64 * 1024;
  const std::size_t plan_bytes = sizeof(release_plan) + (keep.size() + fds.size()) * sizeof(int);
  const std::size_t block = child_stack + (plan_bytes + 4095) / 4096 * 4096;
  void* area = CRYSTLIB_SHARED_CHILD_RUNS
                   ? ::mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                   : MAP_FAILED;
  if (area != MAP_FAILED) {
    auto* plan = reinterpret_cast<release_plan*>(static_cast<char*>(area) + child_stack);
    plan->gate = gate[0];
    plan->keep = keep.size();
    plan->held = fds.size();
    std::copy(keep.begin(), keep.end(), plan->fds());
    std::copy(fds.begin(), fds.end(), plan->fds() + keep.size());
    // The child starts with every signal blocked: a handler of this process
    // run in the child would run on memory the two share. The mask of this
    // thread is put back at once.
    sigset_t all, before;
    sigfillset(&all);
    const bool masked = ::pthread_sigmask(SIG_SETMASK, &all, &before) == 0;
    pid = ::clone(release_in_child, plan, CLONE_VM | SIGCHLD, plan);
    if (masked) ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // (The block is left to the child: it is the stack it runs on.)
    if (pid < 0) ::munmap(area, block);
  }
#endif
  if (pid < 0) {
    pid = ::fork();
    if (pid == 0) {
      // Every other descriptor (the console, pipes a caller reads to their
      // end, the program's files) is let go first.
      int from = 0;
      for (const int k : keep) {
        for (int fd = from; fd < k; ++fd) ::close(fd);
        from = k + 1;
      }
      if (::close_range(static_cast<unsigned>(from), ~0U, 0) != 0)
        for (int fd = from; fd < 1024; ++fd) ::close(fd);
      char c;
      while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      for (const int fd : fds) ::close(fd);
      ::_exit(0);
    }
  }
  close_all();
  ::close(gate[0]);
  ::close(gate[1]);
  return pid > 0 ? static_cast<int>(pid) : -1;
}

int finish_replacements(std::string* msg) {
  settle_replacements();
  std::string failed;
  failed.swap(batches().failed);
  if (msg) *msg = failed;
  return failed.empty() ? iostat_ok : iostat_error;
}

bool replacement_pending(std::string_view file) {
  if (batches().pending.empty()) return false;
  const std::string key = file_key(native_path(file));
  for (const pending_replacement& p : batches().pending)
    if (p.key == key) return true;
  return false;
}

int write_file_replacing_if(std::string_view file, std::span<const std::string> lines,
                            const std::function<bool()>& decide) {
  replacement_batches& b = batches();
  // (A batch that would reach its bound with the file puts it in place at
  // once, before any decision.)
  if (b.depth == 0 || b.pending.size() + 1 >= max_pending) return iostat_error;
  if (write_file_replacing(file, lines) != 0) return iostat_error;
  // The file's replacement is the last one pending (a pending one of the
  // same file was put in place before it was written).
  b.pending.back().decide = &decide;
  settle_replacements();
  return iostat_ok;
}

int write_file_replacing(std::string_view file, std::span<const std::string> lines, std::string* msg) {
  return replace_file(
      file,
      [&](int fd) {
        // One buffer of the size written at a time for every file, taken
        // once: growing a text of its own for each file copied it a dozen
        // times and took fresh memory for each copy.
        static thread_local std::string text;
        std::size_t total = 0;
        for (const std::string& l : lines) total += l.size() + 1;
        text.clear();
        text.reserve(std::min<std::size_t>(total, 65536 + 1024));
        for (const std::string& l : lines) {
          text += l;
          text += '\n';
          if (text.size() >= 65536) {
            if (!write_all(fd, text.data(), text.size())) return false;
            text.clear();
          }
        }
        return write_all(fd, text.data(), text.size());
      },
      msg);
}

int write_bytes_replacing(std::string_view file, std::string_view bytes, std::string* msg) {
  return replace_file(file, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, msg);
}

bool same_file(std::string_view a, std::string_view b) {
  auto blank = [](std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; };
  if (blank(a) || blank(b)) return false;
  auto native = [](std::string_view s) {
    const std::size_t i = s.find_first_not_of(' ');
    const std::size_t j = s.find_last_not_of(' ');
    return fs::path(native_path(s.substr(i, j - i + 1)));
  };
  auto canon = [](const fs::path& p) {
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(p, ec), ec).lexically_normal();
  };
  // Two files that exist are one when the system says so (a hard link, a
  // name that differs only in case on a folder that ignores case); names
  // of files still to be made are compared as paths.
  // (One look at each: existence and identity from the same status.) A
  // name that reaches no file (ENOENT) is never that of a file another
  // name reaches: its path would lead to that file. (An output about to be
  // made beside the inputs is told from them without resolving either path.)
  const fs::path pa = native(a), pb = native(b);
  struct stat sa {}, sb {};
  const bool fa = ::stat(pa.c_str(), &sa) == 0;
  const bool missing_a = !fa && errno == ENOENT;
  const bool fb = ::stat(pb.c_str(), &sb) == 0;
  const bool missing_b = !fb && errno == ENOENT;
  if (fa && fb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if ((fa && missing_b) || (fb && missing_a)) return false;
  return canon(pa) == canon(pb);
}

namespace {
constexpr std::string_view staged_suffix = ".part";
}  // namespace

int open_unit_staged(int unit, std::string_view file, std::string* msg) {
  // A name of up to 255 bytes that leaves no room for the suffix is written
  // under a short temporary name of the process's own beside it; a longer
  // one is opened as always and refused by the system.
  const fs::path target(native_path(file));
  const std::size_t own = target.filename().string().size();
  if (own <= NAME_MAX && own + staged_suffix.size() > NAME_MAX) {
    const std::string part = (target.parent_path() / (".staged-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(unit) + std::string(staged_suffix)))
                                 .string();
    const int status = open_unit(unit, part, "replace", "asis", "write", msg);
    if (status == 0) get(unit)->staged_target = target.string();
    return status;
  }
  return open_unit(unit, std::string(file) + std::string(staged_suffix), "replace", "asis", "write", msg);
}

int commit_unit_staged(int unit, std::string* msg) {
  const unit_rec* u = get(unit);
  if (!u) {
    if (msg) *msg = "unit not connected";
    return iostat_error;
  }
  const std::string part = u->name;
  const std::string target = u->staged_target;
  const bool write_failed = std::ferror(u->f) != 0;
  close_unit(unit);
  std::error_code ec;
  if (write_failed || part.size() <= staged_suffix.size() ||
      part.compare(part.size() - staged_suffix.size(), staged_suffix.size(), staged_suffix) != 0) {
    if (msg) *msg = "write";
    fs::remove(part, ec);
    return iostat_error;
  }
  fs::rename(part, target.empty() ? part.substr(0, part.size() - staged_suffix.size()) : target, ec);
  if (ec) {
    if (msg) *msg = "rename";
    fs::remove(part, ec);
    return iostat_error;
  }
  if (msg) msg->clear();
  return iostat_ok;
}

void discard_unit_staged(int unit) {
  const unit_rec* u = get(unit);
  if (!u) return;
  const std::string part = u->name;
  close_unit(unit);
  std::error_code ec;
  if (part.size() > staged_suffix.size() &&
      part.compare(part.size() - staged_suffix.size(), staged_suffix.size(), staged_suffix) == 0)
    fs::remove(part, ec);
}

int redirect_standard(int unit, std::string_view file, bool append) {
  if (unit != stdin_unit && unit != stdout_unit && unit != stderr_unit) return iostat_error;
  unit_rec& u = table()[unit];
  if (u.f && u.owned) std::fclose(u.f);
  if (u.f && !u.owned) std::fflush(u.f);
  std::FILE* std_stream = unit == stdin_unit ? stdin : (unit == stdout_unit ? stdout : stderr);
  u = unit_rec{};
  u.standard = true;
  u.can_read = unit == stdin_unit;
  u.can_write = unit != stdin_unit;
  if (file.empty()) {
    u.f = std_stream;
    return iostat_ok;
  }
  const std::string path = native_path(file);
  std::FILE* f = std::fopen(path.c_str(), unit == stdin_unit ? "rb" : (append ? "ab" : "wb"));
  if (!f) {
    u.f = std_stream;
    return iostat_error;
  }
  u.f = f;
  u.owned = true;
  u.name = path;
  return iostat_ok;
}

}  // namespace crystlib::units
