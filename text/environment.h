// The program's folder and whole-file reading.
#pragma once

#include <cstdint>
#include <optional>

#include "text/types.h"

namespace cangtou {

// The folder that holds the program file, without a trailing "/" (taken once,
// from /proc/self/exe, converted to GBK); "" for a program in the root, so
// that RunDirectory() + "/name" is always the path of a file beside it.
Text RunDirectory();
// Makes RunDirectory() the current directory, as start-up does. False on failure.
bool EnterRunDirectory();

// The most ReadWholeFile reads: the program reads nothing but pictures, and a
// file larger than this (a sparse file can claim a terabyte) is none.
inline constexpr std::int64_t kMaxWholeFileBytes = 64 << 20;

// The whole content of the file at path (GBK, converted to the file system's
// UTF-8). An empty path, a file that cannot be opened or read, a directory and
// an empty file all give empty Bytes, with no message; so do anything but a
// regular file (a FIFO or a device is never opened, so never waited on) and a
// file larger than kMaxWholeFileBytes.
Bytes ReadWholeFile(const Text& path);

// As ReadWholeFile, told apart from a failure: nullopt when the file is
// larger than maxBytes (it is not read past that), empty Bytes when it
// cannot be read.
std::optional<Bytes> ReadFileUpTo(const Text& path, std::int64_t maxBytes);

}  // namespace cangtou
