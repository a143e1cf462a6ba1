/*
 * Implements TextArray's 1-based, bounds-checked element access, the GoogleTest printers, and the
 * free helpers that change elements through items(). A bad index to operator[] stops the program,
 * while InsertAt and RemoveAt leave the array unchanged.
 */
#include "text/types.h"

#include <cstdio>
#include <ostream>

#include "text/codec.h"
#include "text/fatal.h"

namespace cangtou {
namespace {

// The lower bound is checked first, so index 0 reports code 4 even on an empty array, and index 1
// on an empty array reports code 1.
void CheckIndex(int i, std::size_t count) {
  if (i < 1) RuntimeErrorStop(4, "数组成员引用下标必须大于等于1"_gbk);
  if (static_cast<std::size_t>(i) > count) RuntimeErrorStop(1, "数组成员引用下标超出定义范围"_gbk);
}

}  // namespace

Text& TextArray::operator[](int i) {
  CheckIndex(i, items_.size());
  // Index i maps to vector slot i - 1, so element 1 is slot 0.
  return items_[static_cast<std::size_t>(i - 1)];
}

const Text& TextArray::operator[](int i) const {
  CheckIndex(i, items_.size());
  return items_[static_cast<std::size_t>(i - 1)];
}

namespace {
void PrintHex(std::string_view bytes, std::ostream* os) {
  // Four bytes hold two hex digits plus the terminator that snprintf writes.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    *os << buf;
  }
}
}  // namespace

void PrintTo(const Text& t, std::ostream* os) {
  *os << '"' << GbkToUtf8String(t) << "\" [";
  PrintHex(t.view(), os);
  *os << ']';
}

void PrintTo(const Bytes& b, std::ostream* os) {
  *os << b.size() << " bytes [";
  // Only the first 64 bytes are shown in hex, and a longer value ends with "...".
  PrintHex(b.view().substr(0, 64), os);
  *os << (b.size() > 64 ? "...]" : "]");
}

void PrintTo(const TextArray& a, std::ostream* os) {
  *os << '{';
  for (std::size_t i = 0; i < a.items().size(); ++i) {
    if (i) *os << ", ";
    PrintTo(a.items()[i], os);
  }
  *os << '}';
}

int Count(const TextArray& a) { return static_cast<int>(a.items().size()); }

void Append(TextArray& a, const Text& t) { a.items().push_back(t); }

void InsertAt(TextArray& a, int k, const Text& t) {
  auto& items = a.items();
  // Count + 1 is accepted so that insertion can append. For example, with 2 elements, k = 3 adds
  // at the end.
  if (k < 1 || static_cast<std::size_t>(k) > items.size() + 1) return;
  items.insert(items.begin() + (k - 1), t);
}

void RemoveAt(TextArray& a, int k) {
  auto& items = a.items();
  if (k < 1 || static_cast<std::size_t>(k) > items.size()) return;
  items.erase(items.begin() + (k - 1));
}

void Clear(TextArray& a) { a.items().clear(); }

}  // namespace cangtou
