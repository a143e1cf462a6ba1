// The files the program keeps for the person between runs: the settings
// (静音 and the poem's choices) and the history of poems. Plain files in the
// person's configuration and data folders, as the file system spells them
// (UTF-8); nothing else is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "poem/poem_request.h"
#include "text/types.h"

namespace cangtou {

// $XDG_CONFIG_HOME/cangtou (else $HOME/.config/cangtou) and $XDG_DATA_HOME/
// cangtou (else $HOME/.local/share/cangtou); "" when neither variable is set.
std::string UserConfigFolder();
std::string UserDataFolder();

struct Settings {
  bool muted = false;
  PoemChoices choices;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// settings.txt: UTF-8 lines "key=value": muted=0|1, num=5|7, type=1|2|3,
// rhyme=1|2|3, theme=<text>. Unknown keys, lines without "=" and values out
// of range are ignored (their defaults stay), so a hand-edited or older file
// never stops the program.
Settings ParseSettings(std::string_view utf8);
std::string FormatSettings(const Settings& settings);
// From folder + "/settings.txt"; defaults when it is missing or unreadable.
Settings LoadSettings(const std::string& folder);
// Written whole to a new file, then renamed over the old, so a crash never
// leaves half a file; creates folder. False when it could not be written.
bool SaveSettings(const std::string& folder, const Settings& settings);

// Writes content to path through a new file renamed over it; creates the
// folders on the way. False on any failure (the old file then stays).
bool ReplaceFile(const std::string& path, std::string_view content);
// The whole file, nullopt when it cannot be read (or is over maxBytes).
std::optional<std::string> ReadUserFile(const std::string& path, std::size_t maxBytes);

}  // namespace cangtou
