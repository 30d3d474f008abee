/*
 * Turns the text of a settings file into shared variables and back again. Loading sets the system
 * and separator, parses the file and then picks the manual's directory; saving refreshes some of
 * the variables and writes out the lines built from them. The writer must keep producing lines the
 * parser recognises, since one reads what the other wrote.
 */
#include "editor/scrivel_par_win.h"

#include <string_view>

#include "platform/os/os.h"

namespace scrivel::scrivel_par_win {

namespace os = platform::os;

namespace {

std::string left_adjust(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b));
}

std::string trimmed(std::string_view s) {
  std::string t = left_adjust(s);
  const auto e = t.find_last_not_of(" \t\r");
  t.erase(e == std::string::npos ? 0 : e + 1);
  return t;
}

// The value of a key line: the text after its first "=", or the whole line.
std::string value_of(const std::string& line) {
  const auto eq = line.find('=');
  return trimmed(eq == std::string::npos ? line : line.substr(eq + 1));
}

// Only the first five characters count, and case matters: "LastDirectory" is recognised by
// "LastD". Two keys must therefore never share their first five letters.
bool key_is(const std::string& line, std::string_view key) {
  return line.size() >= 5 && line.compare(0, 5, key.substr(0, 5)) == 0;
}

// The line must contain "=", which the caller checks. "Tools Defined = plot -p Text= Plot" gives
// the command "plot -p" and the label "Plot"; without "Text=" the command serves as label too.
void fill_tool(user_tool& t, const std::string& line) {
  const auto eq = line.find('=');
  const auto text = line.find("Text=", eq + 1);
  if (text == std::string::npos) {
    t.command = trimmed(line.substr(eq + 1));
    t.label = t.command;
  } else {
    t.command = trimmed(line.substr(eq + 1, text - eq - 1));
    t.label = trimmed(line.substr(text + 5));
  }
  if (t.label.size() > tool_label_length) t.label = trimmed(t.label.substr(0, tool_label_length));
}

}  // namespace

// Everything is reset first, so a key absent from the lines ends up empty rather than keeping its
// earlier value.
void parse_settings(const std::vector<std::string>& lines, bool exists) {
  var_editor.clear(), var_runzv.clear(), var_browser.clear(), var_lastdir.clear();
  num_prog = 0;
  user_tools.fill(user_tool{});
  for (const std::string& raw : lines) {
    const std::string line = left_adjust(raw);
    if (line.empty() || line[0] == '!') continue;
    if (key_is(line, "Editor")) var_editor = value_of(line);
    else if (key_is(line, "Tessival")) var_runzv = value_of(line);
    else if (key_is(line, "Browser")) var_browser = value_of(line);
    else if (key_is(line, "LastDirectory")) var_lastdir = value_of(line);
    else if (key_is(line, "Tools") && line.find('=') != std::string::npos) {
      // The count goes up before the test, so it is put back to the limit here. The break ends the
      // whole parse: keys after the surplus tool are not read, which is why settings_lines puts
      // the tools last.
      if (++num_prog > max_tools) {
        num_prog = max_tools;
        break;
      }
      fill_tool(user_tools[num_prog - 1], line);
    }
  }
  // The default applies only when there is no file; a file without this key leaves the value empty
  // until save_settings fills it.
  if (!exists) var_runzv = "tessicon";
}

std::vector<std::string> settings_lines() {
  std::vector<std::string> out = {"! External ASCII Editor for Scrivel", "  Editor = " + trimmed(var_editor), "",
                                  "! Executable Tessival program", "  Tessival = " + trimmed(var_runzv), ""};
  if (var_system == "UNIX") {
    out.insert(out.end(), {"! Browser for Linux version", "  Browser = " + trimmed(var_browser), ""});
  }
  out.insert(out.end(), {"! Last Directory Worked", "  LastDirectory = " + trimmed(var_lastdir), "",
                         "! External Programs"});
  for (int i = 0; i < num_prog; ++i)
    out.push_back("  Tools Defined = " + trimmed(user_tools[i].command) + " Text= " + trimmed(user_tools[i].label));
  out.emplace_back();
  return out;
}

void load_settings() {
  var_tessiv = os::get_env("TESSIVAL");
  var_system = "UNIX";
  var_sep = "/";
  const std::string path = os::config_directory() + "/" + settings_file;
  const bool exists = os::file_exists(path);
  parse_settings(exists ? os::read_settings(settings_file) : std::vector<std::string>{}, exists);
  // The manual: one kept in $TESSIVAL when there is one, else the shipped one
  // among the suite's run-time data.
  const std::string own = trimmed(var_tessiv) + var_sep + "scrivel_htman" + var_sep;
  // If this path is empty, the directory under var_tessiv is used even when it does not exist.
  const std::string shipped = os::data_path("docs/scrivel_htman");
  var_manual = (!trimmed(var_tessiv).empty() && os::directory_exists(own)) || shipped.empty() ? own : shipped + var_sep;
}

int save_settings() {
  if (trimmed(var_runzv).empty()) var_runzv = "tessicon";
  // The directory current at saving replaces the one loaded.
  var_lastdir = os::current_directory();
  return os::write_settings(settings_file, settings_lines());
}

}  // namespace scrivel::scrivel_par_win
