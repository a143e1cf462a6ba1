/*
 * Finds the per-user configuration and data folders and reads and writes settings.txt in them.
 * ParseSettings and FormatSettings convert between Settings and UTF-8 "key=value" lines, and the
 * GBK theme is converted at that border. LoadSettings reads through ReadUserFile with a 64 KiB cap
 * and falls back to defaults. SaveSettings writes through ReplaceFile, which writes a ".new" file
 * and renames it over the target. An empty folder means nothing is read or written.
 */
#include "app/logic/user_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "text/codec.h"

namespace cangtou {
namespace {

// A set, non-empty XDG variable wins; otherwise HOME is used. For example, HOME=/home/a with
// XDG_CONFIG_HOME unset gives /home/a/.config/cangtou.
std::string Folder(const char* xdgVariable, const char* underHome) {
  if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg) return std::string(xdg) + "/cangtou";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + underHome + "/cangtou";
  return {};
}

// Compares the text exactly with each allowed value written in decimal, so "1" matches but " 1",
// "01" and "+1" do not.
std::optional<int> OneOf(std::string_view value, std::initializer_list<int> allowed) {
  for (int a : allowed)
    if (value == std::to_string(a)) return a;
  return std::nullopt;
}

}  // namespace

std::string UserConfigFolder() { return Folder("XDG_CONFIG_HOME", "/.config"); }
std::string UserDataFolder() { return Folder("XDG_DATA_HOME", "/.local/share"); }

Settings ParseSettings(std::string_view utf8) {
  Settings settings;
  while (!utf8.empty()) {
    // On a last line with no newline, find gives npos and the min clamps it to the rest of the
    // text.
    const std::size_t end = std::min(utf8.find('\n'), utf8.size());
    std::string_view line = utf8.substr(0, end);
    // Skips the newline as well; the clamp stops at the end when there was none, and because end
    // is already clamped, end + 1 cannot wrap.
    utf8.remove_prefix(std::min(end + 1, utf8.size()));
    // Drops a trailing CR so files with CRLF line ends parse the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Splits at the first '=', so a theme value may itself contain '='.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "muted") {
      // A later line with the same key overwrites an earlier one, while an out-of-range value
      // leaves the earlier value in place.
      if (auto v = OneOf(value, {0, 1})) settings.muted = *v == 1;
    } else if (key == "num") {
      if (auto v = OneOf(value, {5, 7})) settings.choices.num = *v;
    } else if (key == "type") {
      if (auto v = OneOf(value, {1, 2, 3})) settings.choices.type = *v;
    } else if (key == "rhyme") {
      if (auto v = OneOf(value, {1, 2, 3})) settings.choices.rhyme = *v;
    } else if (key == "theme") {
      // Any text is accepted as the theme, but only its first 64 bytes of UTF-8 are kept.
      settings.choices.theme = Utf8ToGbk(value.substr(0, 64));
    }
  }
  return settings;
}

std::string FormatSettings(const Settings& settings) {
  const PoemChoices& c = settings.choices;
  // A theme holds no line break: the window's field is one line.
  std::string theme = GbkToUtf8String(c.theme);
  for (char& ch : theme)
    if (ch == '\n' || ch == '\r') ch = ' ';
  // Every key is written on its own newline-ended line in a fixed order, which is the same form
  // ParseSettings reads back.
  return "muted=" + std::to_string(settings.muted ? 1 : 0) + "\nnum=" + std::to_string(c.num) +
         "\ntype=" + std::to_string(c.type) + "\nrhyme=" + std::to_string(c.rhyme) +
         "\ntheme=" + theme + "\n";
}

Settings LoadSettings(const std::string& folder) {
  // An empty folder yields the defaults without touching the disk.
  if (folder.empty()) return {};
  // A file over 64 KiB counts as unreadable and yields the defaults.
  const auto file = ReadUserFile(folder + "/settings.txt", 64 * 1024);
  return file ? ParseSettings(*file) : Settings{};
}

bool SaveSettings(const std::string& folder, const Settings& settings) {
  if (folder.empty()) return false;
  return ReplaceFile(folder + "/settings.txt", FormatSettings(settings));
}

bool ReplaceFile(const std::string& path, std::string_view content) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The error is ignored here; if the folder cannot be made, the open below fails instead.
  fs::create_directories(fs::path(path).parent_path(), error);
  // The temporary file sits beside the target so the rename stays within one folder; a ".new" left
  // from an earlier run is truncated.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    // The flush brings write errors out before the block closes; on failure the partial temporary
    // file is removed and the old file is left untouched.
    if (!out) {
      out.close();
      fs::remove(temporary, error);
      return false;
    }
  }
  // std::filesystem::rename replaces an existing file at path.
  fs::rename(temporary, path, error);
  if (!error) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

std::optional<std::string> ReadUserFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[16384];
  // The last, short read sets failbit but gcount is still above zero, so its bytes are appended;
  // the loop ends on a read that gets nothing.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk: with maxBytes 65536, a 70000-byte file passes four full chunks at
    // 65536 and fails on the fifth.
    if (content.size() > maxBytes) return std::nullopt;
  }
  // bad() tells a real read error apart from the failbit that an ordinary end of file also sets.
  if (in.bad()) return std::nullopt;
  return content;
}

}  // namespace cangtou
