// The program's folder and whole-file reading.
#pragma once

#include <cstdint>
#include <optional>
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

// The most ReadWholeFile reads: the program reads nothing but pictures, and a
// file larger than this (a sparse file can claim a terabyte) is none.
inline constexpr std::int64_t kMaxWholeFileBytes = 64 << 20;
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
// an empty file all give empty Bytes, with no message; so do anything but a
// regular file (a FIFO or a device is never opened, so never waited on) and a
// file larger than kMaxWholeFileBytes.
[[nodiscard]] Bytes ReadWholeFile(const Text& path);

// As ReadWholeFile, told apart from a failure: nullopt when the file is
// larger than maxBytes (it is not read past that), empty Bytes when it
// cannot be read.
[[nodiscard]] std::optional<Bytes> ReadFileUpTo(const Text& path, std::int64_t maxBytes);

}  // namespace cangtou
