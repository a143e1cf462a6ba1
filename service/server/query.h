// Reading the service's query strings: splitting into parameters, undoing the
// escapes a name arrives in, and keeping only the Han characters of a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cangtou::poemsvc {

struct QueryParam {
  std::string name;   // percent-decoded bytes
  std::string value;  // still escaped, as it stood in the query
};

// "a=1&b=&c" gives {a,1}, {b,""}, {c,""}; empty pieces ("a=1&&b=2") are skipped.
std::vector<QueryParam> SplitQuery(std::string_view query);

// The escaped value of the first parameter called name, or nullopt.
std::optional<std::string_view> FindParam(const std::vector<QueryParam>& params,
                                          std::string_view name);

// Undoes the escapes of one query value and returns its characters. The form
// is decided per value:
//  - any "%uXXXX": ECMAScript escape, so "%uXXXX" and "%XX" are UTF-16 code
//    units ("%u5F20%u4E09%20" is 张三 and a space); unpaired surrogates become U+FFFD;
//  - otherwise percent-encoded bytes, read as UTF-8 when they are valid UTF-8
//    ("%E5%BC%A0" is 张) and as GB18030 (a superset of GBK) when not ("%D5%C5" is 张).
// '+' is a space in both forms. nullopt for a malformed escape: "%" not followed
// by two hex digits or by "u" and four, or a raw non-ASCII byte beside %u escapes.
std::optional<std::u32string> DecodeQueryValue(std::string_view escaped);

// True for a Han character that GBK can encode (ideographs of the basic plane
// only), so the program's GBK page can carry it. 张 and 張 are; A, ，and 𠀀 are not.
bool IsGbkHan(char32_t c);

// The Han characters of s, in order; blanks and everything else dropped.
std::u32string HanOnly(std::u32string_view s);

// Parses a non-negative decimal number that fits 64 bits ("007" is 7); nullopt
// for anything else, "" and "+1" included.
std::optional<unsigned long long> ParseUnsigned(std::string_view s);

}  // namespace cangtou::poemsvc
