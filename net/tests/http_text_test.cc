#include "net/http_text.h"

#include <gtest/gtest.h>

#include <random>

#include "text/codec.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

TEST(NormaliseHeaderNamesTest, Table) {
  struct Row {
    Text text, expected;
  };
  const Row rows[] = {
      {"content-type: text/plain", "Content-Type: text/plain"},
      {"ACCEPT: x", "ACCEPT: x"},
      {"x-my-header: a-b-c", "X-My-Header: a-b-c"},
      {"foo--bar: x", "Foo--Bar: x"},
      {"a:b:c", "A:b:c"},
      {":value", ":value"},
      {"1abc: -x", "1abc: -x"},
      {"-a-: v", "-A-: v"},
      {"名-a: x"_gbk, "名-A: x"_gbk},
      {"connection: keep-alive", "Connection: keep-alive"},
      // Lines without a colon, empty lines and a final line break disappear.
      {"a: 1\r\n\r\nno colon\r\nb: 2\r\n", "A: 1\r\nB: 2"},
      {"\r\naccept: */*", "Accept: */*"},
      {"no colon", ""},
      {"", ""},
      // A lone LF does not separate lines.
      {"a: 1\nb: 2", "A: 1\nb: 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.str());
    EXPECT_EQ(NormaliseHeaderNames(row.text), row.expected);
  }
}

// The routine written out literally, to check that its fast path for texts
// without two-byte characters gives the same results.
Text LiteralNormalise(const Text& text) {
  Text out;
  for (const Text& line : SplitText(text, "\r\n")) {
    const int colon = FindText(line, ":");
    if (colon < 1) continue;
    std::string fixed = line.str();
    for (int i = 0; i < colon - 1; ++i) {
      if ((i == 0 || fixed[i - 1] == '-') && fixed[i] >= 'a' && fixed[i] <= 'z') fixed[i] -= 32;
    }
    out += Text(fixed) + "\r\n";
  }
  return TextLeft(out, TextLength(out) - 2);
}

TEST(NormaliseHeaderNamesTest, SameResultsAsTheLiteralLoop) {
  const std::vector<std::string> atoms = {"a",  "x-", "-",        ":",    " ",      "\r\n", "\r",
                                          "\n", "B",  "\xD6\xD0", "\xD6", "\xD6\r", "z:1"};
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    std::string s;
    const bool ascii = round % 2 == 0;
    for (int i = static_cast<int>(random() % 14); i > 0; --i) {
      const std::string& atom = atoms[random() % atoms.size()];
      if (!ascii || static_cast<unsigned char>(atom[0]) < 0x80) s += atom;
    }
    ASSERT_EQ(NormaliseHeaderNames(Text(s)), LiteralNormalise(Text(s))) << s;
  }
}

TEST(TextBetweenTest, Table) {
  struct Row {
    Text text, start, end, expected;
  };
  const Row rows[] = {
      {"Set-Cookie: x=1;y", "Set-Cookie:", ";", " x=1"},
      {"Set-Cookie: x=1;y", "Cookie2:", ";", ""},
      {"Set-Cookie: x=1", "Set-Cookie:", ";", ""},
      {"ab", "a", "b", ""},
      {"b;a=1;", "a=", ";", "1"},
      {"SET-COOKIE: x;", "Set-Cookie:", ";", ""},
      {R"(<a href="x.html">)", "href=#引号"_gbk, "#引号"_gbk, "x.html"},
      {"[one][two]", "[", "]", "one"},
      {"", "a", "b", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.str());
    EXPECT_EQ(TextBetween(row.text, row.start, row.end), row.expected);
  }
}

TEST(Base64EncodeTest, Rfc4648Vectors) {
  struct Row {
    std::string data;
    Text expected;
  };
  const Row rows[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
      {std::string("\xfb\xff", 2), "+/8="},
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected.str());
    EXPECT_EQ(Base64Encode(Bytes(row.data)), row.expected);
  }
}

TEST(Base64EncodeTest, LongInputHasNoLineBreaks) {
  const Text encoded = Base64Encode(Bytes(std::string(300, 'u')));
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.view().find_first_of("\r\n"), std::string_view::npos);
}

}  // namespace
}  // namespace cangtou
