// The three value types every part of the program passes around.
#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace cangtou {

// A byte string in GBK: lengths and positions are in bytes, a Chinese
// character takes two. A Text never holds a zero byte: every way in
// (construction, assignment, concatenation of Texts) either copies bytes that
// already came from a Text or cuts its source at the first zero byte, and
// there is no mutable access to the bytes. So c_str() is always the whole text.
//
// Chinese literals in source files are UTF-8; write them as "姓名"_gbk (see
// codec.h) so they arrive as GBK bytes.
class Text {
 public:
  Text() = default;
  Text(const char* s) : bytes_(s ? s : "") {}  // NOLINT: literals read naturally
  explicit Text(std::string_view s) : bytes_(s.substr(0, s.find('\0'))) {}
  explicit Text(std::string&& s) : bytes_(std::move(s)) {
    if (auto zero = bytes_.find('\0'); zero != std::string::npos) bytes_.resize(zero);
  }

  const std::string& str() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // The byte at offset i (0-based) as 0..255; i must be below size().
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

  Text& operator+=(const Text& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  friend Text operator+(Text a, const Text& b) { return a += b; }
  friend bool operator==(const Text&, const Text&) = default;
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
    return a.bytes_.compare(b.bytes_) <=> 0;
  }

 private:
  std::string bytes_;
};

// A counted byte sequence that may hold zero bytes.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string s) : bytes_(std::move(s)) {}
  explicit Bytes(std::string_view s) : bytes_(s) {}

  const std::string& str() const { return bytes_; }
  // The bytes handed over, for a caller that keeps them without a copy.
  [[nodiscard]] std::string ReleaseString() && { return std::move(bytes_); }
  std::string_view view() const { return bytes_; }
  const unsigned char* data() const {
    return reinterpret_cast<const unsigned char*>(bytes_.data());
  }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  Bytes& operator+=(const Bytes& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  friend Bytes operator+(Bytes a, const Bytes& b) { return a += b; }
  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string bytes_;
};

// A growable array of Text indexed from 1 to Count. Reading or writing an
// element outside 1..Count ends the program (RuntimeErrorStop code 4 below 1,
// code 1 above Count), so callers loop up to Count or test it first.
class TextArray {
 public:
  TextArray() = default;
  TextArray(std::initializer_list<Text> items) : items_(items) {}
  explicit TextArray(std::vector<Text> items) : items_(std::move(items)) {}

  Text& operator[](int i);
  const Text& operator[](int i) const;

  // Plain iteration and a view of the elements, for code that needs no 1-based index.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<Text>& items() const { return items_; }
  std::vector<Text>& items() { return items_; }

  friend bool operator==(const TextArray&, const TextArray&) = default;

 private:
  std::vector<Text> items_;
};

// Test output: a Text as UTF-8 with its GBK bytes in hex (found by GoogleTest).
void PrintTo(const Text& t, std::ostream* os);
void PrintTo(const Bytes& b, std::ostream* os);
void PrintTo(const TextArray& a, std::ostream* os);

// Number of elements; a new array has 0.
int Count(const TextArray& a);
// Adds a copy of t as element Count + 1.
void Append(TextArray& a, const Text& t);
// For 1 <= k <= Count + 1, t becomes element k and later ones move up;
// any other k leaves the array unchanged.
void InsertAt(TextArray& a, int k, const Text& t);
// For 1 <= k <= Count, removes element k; any other k leaves the array unchanged.
void RemoveAt(TextArray& a, int k);
void Clear(TextArray& a);

}  // namespace cangtou
