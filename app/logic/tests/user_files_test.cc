/*
 * Tests the settings text format, its file storage, and how the config and data folders are chosen
 * from the XDG variables and HOME. Parsing keeps the default for any value that is missing, out of
 * range or not a number. It ignores unknown keys and lines without "=", and strips CR before LF.
 * Saving creates missing folders and leaves no temporary ".new" file behind.
 */
#include "app/logic/user_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "text/codec.h"

namespace cangtou {
namespace {

TEST(Settings, ReadWhatTheyWriteAndKeepDefaultsForWhatIsWrong) {
  const Settings chosen{.muted = true,
                        .choices = {.num = 5, .type = 3, .rhyme = 2, .theme = "秋月"_gbk}};
  EXPECT_EQ(ParseSettings(FormatSettings(chosen)), chosen);
  EXPECT_EQ(ParseSettings(FormatSettings(Settings{})), Settings{});

  struct Case {
    const char* what;
    const char* file;
    Settings expected;
  };
  // The defaults, shown by the CR LF case, are num 7, type 1, rhyme 3, unmuted and no theme. num
  // 6, type 4, rhyme 0 and muted 2 all fall outside what is accepted.
  const Case cases[] = {
      {"empty", "", {}},
      {"out of range", "num=6\ntype=4\nrhyme=0\nmuted=2\n", {}},
      {"not numbers", "num=五\ntype=\nmuted=yes\n", {}},
      {"unknown keys and lines without =",
       "colour=red\nnum\n# note\nnum=5\n",
       {.muted = false, .choices = {.num = 5, .type = 1, .rhyme = 3, .theme = {}}}},
      {"CR LF",
       "muted=1\r\ntheme=春\r\n",
       {.muted = true, .choices = {.num = 7, .type = 1, .rhyme = 3, .theme = "春"_gbk}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseSettings(c.file), c.expected);
  }
}

TEST(Settings, AThemeWithALineBreakStaysOneSetting) {
  const Settings chosen{.muted = false,
                        .choices = {.num = 7, .type = 1, .rhyme = 3, .theme = "春\nnum=5"_gbk}};
  // A line break inside the theme must not turn "num=5" into a line of its own when the file is
  // read back.
  EXPECT_EQ(ParseSettings(FormatSettings(chosen)).choices.num, 7);
}

TEST(Settings, SavedAndLoadedFromTheFolder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cangtou-settings-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(LoadSettings(folder.string()), Settings{});  // nothing yet
  const Settings chosen{.muted = true, .choices = {}};
  ASSERT_TRUE(SaveSettings((folder / "sub").string(), chosen));  // folders made on the way
  EXPECT_EQ(LoadSettings((folder / "sub").string()), chosen);
  EXPECT_FALSE(std::filesystem::exists(folder / "sub" / "settings.txt.new"));
  // An empty folder path makes the save fail instead of writing anywhere.
  EXPECT_FALSE(SaveSettings("", chosen));
  std::filesystem::remove_all(folder);
}

TEST(UserFolders, FollowXdgThenHome) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
  ::setenv("XDG_DATA_HOME", "", 1);
  ::setenv("HOME", "/home/li", 1);
  // A set XDG variable is used with cangtou appended. An empty one counts as unset and falls back
  // to HOME with .local/share.
  EXPECT_EQ(UserConfigFolder(), "/x/config/cangtou");
  EXPECT_EQ(UserDataFolder(), "/home/li/.local/share/cangtou");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  // With neither the XDG variable nor HOME set, the folder is the empty string.
  EXPECT_EQ(UserConfigFolder(), "");
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace cangtou
