// The program's folder and whole-file reading.
#pragma once

#include <string>

#include "text/types.h"

namespace cangtou {

// The folder that holds the program file, without a trailing "/" (taken once,
// from /proc/self/exe, converted to GBK); "" for a program in the root, so
// that RunDirectory() + "/name" is always the path of a file beside it.
Text RunDirectory();
// Makes RunDirectory() the current directory, as start-up does. False on failure.
bool EnterRunDirectory();

// The folder of the program's files (typing sound, 背景, verse index), without
// a trailing "/": PREFIX/share/cangtou for a program installed as PREFIX/bin/x
// when that folder exists, else RunDirectory() itself, as in a build tree.
Text DataDirectory();
const std::string& DataDirectoryUtf8();  // the same, as the file system spells it
// The rule above for a program in runDirectory (UTF-8): "/usr/bin" gives
// "/usr/share/cangtou" if it is a folder; "/work/build/bin" gives itself.
std::string DataDirectoryFor(const std::string& runDirectory);

// The whole content of the file at path (GBK, converted to the file system's
// UTF-8). An empty path, a file that cannot be opened or read, a directory and
// an empty file all give empty Bytes, with no message.
Bytes ReadWholeFile(const Text& path);

}  // namespace cangtou
