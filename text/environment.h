// The program's folder and whole-file reading.
#pragma once

#include <string>

#include "text/types.h"

namespace cangtou {

// The folder that holds the program file, without a trailing "/" (taken once,
// from /proc/self/exe, converted to GBK); "" for a program in the root, so
// that RunDirectory() + "/name" is always the path of a file beside it.
[[nodiscard]] Text RunDirectory();
// The same folder as the file system spells it (UTF-8), for code that opens
// files beside the program without going through GBK; "." when the program
// file cannot be found.
[[nodiscard]] const std::string& RunDirectoryUtf8();
// Makes RunDirectory() the current directory, as start-up does. False on failure.
bool EnterRunDirectory();

// The whole content of the file at path (GBK, converted to the file system's
// UTF-8). An empty path, a file that cannot be opened or read, a directory and
// an empty file all give empty Bytes, with no message.
[[nodiscard]] Bytes ReadWholeFile(const Text& path);

}  // namespace cangtou
