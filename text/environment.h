// The program's folder and whole-file reading.
#pragma once

#include "text/types.h"

namespace cangtou {

// The folder that holds the program file, without a trailing "/" (taken once,
// from /proc/self/exe, converted to GBK); "" for a program in the root, so
// that RunDirectory() + "/name" is always the path of a file beside it.
Text RunDirectory();
// Makes RunDirectory() the current directory, as start-up does. False on failure.
bool EnterRunDirectory();

// The whole content of the file at path (GBK, converted to the file system's
// UTF-8). An empty path, a file that cannot be opened or read, a directory and
// an empty file all give empty Bytes, with no message.
Bytes ReadWholeFile(const Text& path);

}  // namespace cangtou
