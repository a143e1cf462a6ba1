#include "net/cookies.h"

#include <gtest/gtest.h>

#include <random>

#include "text/primitives.h"

namespace cangtou {
namespace {

TEST(MergeCookiesTest, Table) {
  struct Row {
    Text held, received, expected;
  };
  const Row rows[] = {
      {"", "a=1", "a=1"},
      {"", "", ""},
      {"a=1; b=2", "", "a=1; b=2"},
      {"a=1; b=2", "a=3", "a=3; b=2"},
      {"a=1; b=2", "c=3; d=4", "c=3; d=4; a=1; b=2"},
      // A deletion replaces the held pair and is then left out itself.
      {"a=1; b=2", "b=deleted", "a=1"},
      {"a=1; x=deleted", "", "a=1"},
      {"b=1", "b=deleted; b=2", "b=2"},
      // A final semicolon and surrounding blanks split like the separator.
      {"a=1;", "", "a=1"},
      {"  a=1;  ", "b=2;", "b=2; a=1"},
      {"a=1; a=1", "", "a=1"},
      {"", "a=1; a=1", "a=1"},
      {"", "a=1; a=2", "a=1; a=2"},
      {"a=1; a=2", "", "a=1"},
      // Names compare with their case; a held pair never replaces a received one.
      {"A=1", "a=2", "a=2; A=1"},
      {" a =1", "a=2", "a=2"},
      // A pair without "=" is its own name.
      {"secure", "secure=1", "secure=1"},
      {"secure", "secure", "secure"},
      {"secure", "securex=1", "securex=1; secure"},
      // Empty pieces are pairs with an empty name.
      {"a=1; ; b=2", "", "a=1; ; b=2"},
      {"", "; a=1", "; a=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("held '" + row.held.str() + "' received '" + row.received.str() + "'");
    EXPECT_EQ(MergeCookies(row.held, row.received), row.expected);
  }
}

TEST(CookieNameTest, Table) {
  struct Row {
    Text pair, name;
  };
  const Row rows[] = {{"a=1", "a"}, {" a =1", "a"}, {"secure", "secure"}, {" x ", "x"},
                      {"=v", ""},   {"", ""},       {"a=b=c", "a"},       {"a==", "a"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pair.str());
    EXPECT_EQ(CookieName(row.pair), row.name);
  }
}

TEST(RemoveDuplicatePiecesTest, Table) {
  struct Row {
    Text text, separator, expected;
  };
  const Row rows[] = {
      {"a; b; a", "; ", "a; b"},   {"", "; ", ""},
      {"a; a; ", "; ", "a"},       {"; ; a", "; ", "; a"},
      {"x,y,x,z,y", ",", "x,y,z"}, {"abc", "", "abc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.str());
    EXPECT_EQ(RemoveDuplicatePieces(row.text, row.separator), row.expected);
  }
}

// The merge written out literally, quadratic as first described, to check
// that the hashed version gives identical results.
Text LiteralRemoveDuplicates(const Text& text, const Text& separator) {
  const TextArray pieces = SplitText(text, separator);
  TextArray taken;
  Text out;
  for (const Text& piece : pieces) {
    bool seen = false;
    for (const Text& t : taken) seen = seen || t == piece;
    if (seen) continue;
    Append(taken, piece);
    out += piece + separator;
  }
  return TextLeft(out, TextLength(out) - TextLength(separator));
}

Text LiteralMerge(Text held, Text received) {
  held = TrimBlanks(held);
  if (held.view().ends_with(";")) held += " ";
  received = TrimBlanks(received);
  if (received.view().ends_with(";")) received += " ";
  const TextArray h = SplitText(held, "; ");
  TextArray r = SplitText(received, "; ");
  for (const Text& pair : h) {
    bool found = false;
    for (int i = 1; i <= Count(r); ++i) found = found || CookieName(r[i]) == CookieName(pair);
    if (!found) Append(r, pair);
  }
  Text result;
  for (const Text& pair : r) {
    if (TextRight(pair, 8) == "=deleted") continue;
    result += pair + "; ";
  }
  result = TextLeft(result, TextLength(result) - 2);
  return LiteralRemoveDuplicates(result, "; ");
}

TEST(MergeCookiesTest, SameResultsAsTheLiteralLoops) {
  // Few names and values, blanks, semicolons and GBK bytes, so that collisions,
  // deletions, empty pieces and cut characters all occur often.
  const std::vector<std::string> atoms = {"a",        "b",        "A",    "=",     "=1",
                                          "=2",       "=deleted", "; ",   ";",     " ",
                                          "\xA1\xA1", "\xD6\xD0", "\xD6", "secure"};
  std::mt19937 random(20240611);
  auto randomText = [&] {
    std::string s;
    const int parts = static_cast<int>(random() % 12);
    for (int i = 0; i < parts; ++i) s += atoms[random() % atoms.size()];
    return Text(s);
  };
  for (int round = 0; round < 3000; ++round) {
    const Text held = randomText(), received = randomText();
    ASSERT_EQ(MergeCookies(held, received), LiteralMerge(held, received))
        << "held '" << held.str() << "' received '" << received.str() << "'";
  }
}

}  // namespace
}  // namespace cangtou
