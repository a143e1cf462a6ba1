// Text and byte primitives. Positions and lengths are in bytes and 1-based.
// Where an operation scans "by characters", a byte >= 0x80 starts a two-byte
// character with the byte after it; such a byte at the very end of a text is a
// "lone first byte" and each operation says what it does with it.
#pragma once

#include <optional>

#include "text/types.h"

namespace cangtou {

[[nodiscard]] int TextLength(const Text& t);
// n <= 0: ""; else the first min(n, length) bytes (may end with a lone first byte).
[[nodiscard]] Text TextLeft(const Text& t, int n);
// n <= 0: ""; else the last min(n, length) bytes.
[[nodiscard]] Text TextRight(const Text& t, int n);
// "" when start < 1, start > length or n <= 0; else up to n bytes from start.
[[nodiscard]] Text TextMid(const Text& t, int start, int n);
// The one-byte text of code (0..255); 0 gives "".
[[nodiscard]] Text CharText(int code);
// The byte at pos as -128..127 (the first byte of 中 gives -42); 0 outside the text.
[[nodiscard]] int ByteCodeAt(const Text& t, int pos = 1);
// n spaces; "" for n <= 0.
[[nodiscard]] Text SpacesText(int n);

// Position of the first occurrence of sought at or after start, or -1.
// Candidates begin only at character boundaries counted from start, so
// FindText("中文", "形") is -1 although the bytes occur at 2. An empty sought
// gives 1 when the searched stretch is not empty. ignoreCase folds ASCII
// letters on every compared byte.
[[nodiscard]] int FindText(const Text& t, const Text& sought, int start = 1,
                           bool ignoreCase = false);

// Position of the last occurrence lying wholly in bytes 1..start-1 (the whole
// text when start is absent), or -1. FindLastText("abcabc", "abc") is 4, with
// start 6 it is 1, with start 1 it is -1.
[[nodiscard]] int FindLastText(const Text& t, const Text& sought,
                               std::optional<int> start = std::nullopt, bool ignoreCase = false);

struct ReplaceOptions {
  int start = 1;             // bytes before it are copied untouched
  std::optional<int> count;  // absent or negative: all; 0: none; n: the first n
  bool matchCase = false;    // false folds ASCII letters (the opposite sense of FindText)
};
// t with occurrences of sought replaced left to right. Replaced text is never
// scanned again; a lone first byte met while scanning is dropped and ends the scan.
[[nodiscard]] Text ReplaceText(const Text& t, const Text& sought, const Text& replacement = {},
                               const ReplaceOptions& options = {});

// The pieces between separators. A final separator adds no empty piece
// ("a,b," gives a, b) while leading and inner empty pieces stay ("," gives one
// ""). An empty separator gives {t}; "" or maxCount 0 gives no pieces; a given
// maxCount stops after that many pieces, dropping the rest.
[[nodiscard]] TextArray SplitText(const Text& t, const Text& separator = ",",
                                  std::optional<int> maxCount = std::nullopt);

// t without blanks (0x20 and the full-width space A1A1) at both ends. A lone
// first byte at the end is dropped; blanks before it stay.
[[nodiscard]] Text TrimBlanks(const Text& t);

// 'a'..'z' become upper case; two-byte characters stay; a lone first byte ends
// the conversion and is kept.
[[nodiscard]] Text ToUpperAscii(const Text& t);

// -1, 0 or 1 by character codes (a two-byte character is first*256+second);
// the end of a text counts as code 0, so a prefix ranks first.
[[nodiscard]] int CompareText(const Text& a, const Text& b);

[[nodiscard]] int BytesLength(const Bytes& b);
// From offset start-1 clamped into 0..length; n < 0 counts as 0.
[[nodiscard]] Bytes BytesMid(const Bytes& b, int start, int n);
[[nodiscard]] Bytes ZeroBytes(int n);
[[nodiscard]] Bytes TextToBytes(const Text& t);
// The bytes up to, not including, the first zero byte.
[[nodiscard]] Text BytesToText(const Bytes& b);
// The same, taking b's bytes over instead of copying them.
[[nodiscard]] Text BytesToText(Bytes&& b);

}  // namespace cangtou
