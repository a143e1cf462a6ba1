// An ordered list of name/value pairs rendered as request header text, as
// query text or as a flat JSON object, and the small text routines it uses.
//
//   HeaderList list;
//   list.Add("Accept", "text/html");
//   list.Add("Cache-Control", "no-cache");
//   list.ToHeaderText();  // "Accept: text/html\r\nCache-Control: no-cache"
#pragma once

#include "text/types.h"

namespace cangtou {

// Entries keep their insertion order and may repeat a name. Lookups by name
// (GetValue, SetValue, Remove) compare bytes exactly, case included, and act
// on the first match only. Copies are independent.
class HeaderList {
 public:
  // Appends one entry; with toUtf8 both texts are stored as their UTF-8 form.
  void Add(const Text& name, const Text& value, bool toUtf8 = false);
  // Adds one entry per "&"-separated piece: the name is the text before the
  // first "=", the value the text after the last one ("a=b=c" adds (a, c));
  // a piece without "=" adds ("", ""). "a=1&&b=2" adds three entries.
  void AddQueryText(const Text& text, bool toUtf8 = false);
  // The value of the first entry named name; "" when there is none.
  Text GetValue(const Text& name) const;
  // Replaces the first matching value in place, or appends (name, value).
  void SetValue(const Text& name, const Text& value);
  // "name=value&name=value"; with encode every name and value goes through
  // UrlEncode(keepSafe true). An empty list gives "".
  Text ToQueryText(bool encode = false) const;
  // "Name: value" lines joined by CR LF, no line break at the end; with
  // encode only the values are URL-encoded. An empty list gives "".
  Text ToHeaderText(bool encode = false) const;
  // Replace the whole of target with a copy of the names / values.
  void GetNames(TextArray& target) const;
  void GetValues(TextArray& target) const;
  void Clear();
  // Removes the first entry named name; nothing happens when there is none.
  void Remove(const Text& name);
  // {"name":"value",...}: quotes in values get a backslash, names go as
  // stored, nothing else is escaped. An empty list gives "{}".
  Text ToJsonText() const;
  // text with every double quote preceded by a backslash; nothing else changes.
  static Text EscapeQuotes(const Text& text);
  // Drops affix from the end, then from the start, of text; writes the result
  // back into text and returns it. ",a," with "," gives "a"; "," gives "".
  static Text StripAffix(Text& text, const Text& affix);

  TextArray names;
  TextArray values;
};

// The text left of the first separator; "" when it does not occur.
[[nodiscard]] Text TextBefore(const Text& text, const Text& separator);
// The text right of the last separator; "" when it does not occur.
[[nodiscard]] Text TextAfter(const Text& text, const Text& separator);

// Percent-encodes every byte as %XX (upper-case hex), except, with keepSafe,
// "-", ".", digits and ASCII letters. With toUtf8 the UTF-8 form of text is
// encoded: "中" gives %D6%D0, or %E4%B8%AD with toUtf8. "" gives "".
[[nodiscard]] Text UrlEncode(const Text& text, bool keepSafe, bool toUtf8);

// The UTF-8 bytes of a GBK text; bytes that are not valid GBK become U+FFFD.
[[nodiscard]] Text GbkToUtf8(const Text& text);

}  // namespace cangtou
