// A whole file's bytes, for the builder's inputs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cangtou::poemsvc {

// nullopt when the file cannot be opened or read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace cangtou::poemsvc
