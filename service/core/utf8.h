// Code points to UTF-8, for the service's texts (credits, JSON, logs).
#pragma once

#include <string>
#include <string_view>

namespace cangtou::poemsvc {

// Surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
std::string ToUtf8(std::u32string_view s);

}  // namespace cangtou::poemsvc
