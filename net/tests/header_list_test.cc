#include "net/header_list.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou {
namespace {

HeaderList MakeList(std::initializer_list<std::pair<Text, Text>> entries) {
  HeaderList list;
  for (const auto& [name, value] : entries) list.Add(name, value);
  return list;
}

// Renderings of the same lists as header text, query text and JSON.
TEST(HeaderListTest, Renderings) {
  struct Row {
    const char* label;
    HeaderList list;
    bool encode;
    Text header, query;
  };
  const HeaderList two = MakeList({{"Accept", "text/html"}, {"Cache-Control", "no-cache"}});
  const Row rows[] = {
      {"empty", {}, false, "", ""},
      {"empty encoded", {}, true, "", ""},
      {"two", two, false, "Accept: text/html\r\nCache-Control: no-cache",
       "Accept=text/html&Cache-Control=no-cache"},
      {"two encoded", two, true, "Accept: text%2Fhtml\r\nCache-Control: no-cache",
       "Accept=text%2Fhtml&Cache-Control=no-cache"},
      // Header names are never encoded; query names are.
      {"names", MakeList({{"a b", "x y"}}), true, "a b: x%20y", "a%20b=x%20y"},
      {"empty entry", MakeList({{"", ""}}), false, ": ", "="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.list.ToHeaderText(row.encode), row.header);
    EXPECT_EQ(row.list.ToQueryText(row.encode), row.query);
  }
}

TEST(HeaderListTest, JsonEscapesOnlyQuotesInValues) {
  EXPECT_EQ(HeaderList().ToJsonText(), "{}");
  EXPECT_EQ(MakeList({{"k", "say \"hi\""}}).ToJsonText(), R"({"k":"say \"hi\""})");
  // Names go as stored; backslashes are not doubled.
  EXPECT_EQ(MakeList({{"a\"b", "c\\d"}, {"e", ""}}).ToJsonText(), R"({"a"b":"c\d","e":""})");
  // A value ending in a comma keeps it: only the separating comma is stripped.
  EXPECT_EQ(MakeList({{"k", "v,"}}).ToJsonText(), R"({"k":"v,"})");
}

TEST(HeaderListTest, AddQueryTextSplitsPieces) {
  struct Row {
    Text query;
    TextArray names, values;
  };
  const Row rows[] = {
      {"a=b=c", {"a"}, {"c"}},
      {"a=1&&b=2", {"a", "", "b"}, {"1", "", "2"}},
      {"a=1&", {"a"}, {"1"}},
      {"word", {""}, {""}},
      {"", {}, {}},
      {"=v&n=", {"", "n"}, {"v", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query.str());
    HeaderList list;
    list.AddQueryText(row.query);
    EXPECT_EQ(list.names, row.names);
    EXPECT_EQ(list.values, row.values);
  }
}

TEST(HeaderListTest, AddConvertsToUtf8OnRequest) {
  HeaderList list;
  list.Add("名"_gbk, "中"_gbk, true);
  list.AddQueryText("键=值"_gbk, true);
  list.Add("名"_gbk, "中"_gbk);
  EXPECT_EQ(list.names, (TextArray{"名", "键", "名"_gbk}));
  EXPECT_EQ(list.values, (TextArray{"中", "值", "中"_gbk}));
}

TEST(HeaderListTest, LookupsActOnTheFirstExactMatch) {
  HeaderList list = MakeList({{"X", "1"}, {"Accept", "a"}, {"X", "2"}});
  EXPECT_EQ(list.GetValue("accept"), "");
  EXPECT_EQ(list.GetValue("X"), "1");
  EXPECT_EQ(list.GetValue("missing"), "");

  list.SetValue("X", "one");
  EXPECT_EQ(list.values, (TextArray{"one", "a", "2"}));
  list.SetValue("New", "n");
  EXPECT_EQ(list.names, (TextArray{"X", "Accept", "X", "New"}));

  list.Remove("X");
  EXPECT_EQ(list.names, (TextArray{"Accept", "X", "New"}));
  EXPECT_EQ(list.values, (TextArray{"a", "2", "n"}));
  list.Remove("nothing");
  EXPECT_EQ(Count(list.names), 3);
  EXPECT_EQ(Count(list.values), 3);

  TextArray names{"stale"}, values{"stale", "more"};
  list.GetNames(names);
  list.GetValues(values);
  EXPECT_EQ(names, list.names);
  EXPECT_EQ(values, list.values);

  list.Clear();
  EXPECT_EQ(Count(list.names), 0);
  EXPECT_EQ(Count(list.values), 0);
  EXPECT_EQ(list.ToJsonText(), "{}");
}

TEST(HeaderListTest, CopiesAreIndependent) {
  HeaderList original = MakeList({{"a", "1"}});
  HeaderList copy = original;
  copy.SetValue("a", "2");
  copy.Add("b", "3");
  EXPECT_EQ(original.ToQueryText(), "a=1");
  EXPECT_EQ(copy.ToQueryText(), "a=2&b=3");
}

TEST(HeaderListTest, StripAffixWritesBack) {
  struct Row {
    Text text, affix, expected;
  };
  const Row rows[] = {
      {",a,", ",", "a"}, {",", ",", ""},     {"abc", "", "abc"}, {"a,b", ",", "a,b"},
      {",,", ",", ""},   {"xyx", "xy", "x"}, {"", ",", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.str() + " / " + row.affix.str());
    Text text = row.text;
    EXPECT_EQ(HeaderList::StripAffix(text, row.affix), row.expected);
    EXPECT_EQ(text, row.expected);
  }
}

TEST(HeaderListTest, EscapeQuotes) {
  EXPECT_EQ(HeaderList::EscapeQuotes(R"(a"b"")"), R"(a\"b\"\")");
  EXPECT_EQ(HeaderList::EscapeQuotes(R"(no \ change)"), R"(no \ change)");
}

TEST(TextBeforeAfterTest, Table) {
  struct Row {
    Text text, separator, before, after;
  };
  const Row rows[] = {
      {"a=b=c", "=", "a", "c"},
      {"abc", "=", "", ""},
      {"=x", "=", "", "x"},
      {"x=", "=", "x", ""},
      {"Set-Cookie: a=1", ": ", "Set-Cookie", "a=1"},
      {"", "=", "", ""},
      // Matches start on character boundaries: the second byte of 中 (D0) is not a separator.
      {"中文"_gbk, Text("\xD0"), "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.str());
    EXPECT_EQ(TextBefore(row.text, row.separator), row.before);
    EXPECT_EQ(TextAfter(row.text, row.separator), row.after);
  }
}

TEST(UrlEncodeTest, Table) {
  struct Row {
    Text text;
    bool keepSafe, toUtf8;
    Text expected;
  };
  const Row rows[] = {
      {"a b_~", true, false, "a%20b%5F%7E"},
      {"a b_~", false, false, "%61%20%62%5F%7E"},
      {"中"_gbk, true, false, "%D6%D0"},
      {"中"_gbk, true, true, "%E4%B8%AD"},
      {"-.09AZaz/", true, false, "-.09AZaz%2F"},
      {Text("\x01\x7F\xFF"), true, false, "%01%7F%FF"},
      {"", false, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected.str());
    EXPECT_EQ(UrlEncode(row.text, row.keepSafe, row.toUtf8), row.expected);
  }
}

TEST(GbkToUtf8Test, ConvertsAndReplacesInvalidBytes) {
  EXPECT_EQ(GbkToUtf8(""), "");
  EXPECT_EQ(GbkToUtf8("abc"), "abc");
  EXPECT_EQ(GbkToUtf8("藏头诗"_gbk), Text("藏头诗"));
  // An invalid pair and a cut character: replacements, and the text after survives.
  const Text converted = GbkToUtf8(Text("a\x80\x20z\xD6"));
  EXPECT_TRUE(converted.view().starts_with("a")) << converted.str();
  EXPECT_NE(converted.view().find("\xEF\xBF\xBD"), std::string_view::npos) << converted.str();
  EXPECT_NE(converted.view().find('z'), std::string_view::npos) << converted.str();
}

}  // namespace
}  // namespace cangtou
