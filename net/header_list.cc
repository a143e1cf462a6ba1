/*
 * Keeps entries as two parallel 1-based arrays, where entry i is names[i] with values[i]. Add,
 * Remove and Clear change both together so the indexes stay matched. Lookups walk from 1 to
 * Count(names) and stop at the first exact match, and the three renderers walk every entry in
 * order.
 */
#include "net/header_list.h"

#include "text/codec.h"
#include "text/extract.h"
#include "text/primitives.h"

namespace cangtou {

void HeaderList::Add(const Text& name, const Text& value, bool toUtf8) {
  Append(names, toUtf8 ? GbkToUtf8(name) : name);
  Append(values, toUtf8 ? GbkToUtf8(value) : value);
}

void HeaderList::AddQueryText(const Text& text, bool toUtf8) {
  for (const Text& piece : SplitText(text, "&")) {
    Add(TextBefore(piece, "="), TextAfter(piece, "="), toUtf8);
  }
}

Text HeaderList::GetValue(const Text& name) const {
  for (int i = 1; i <= Count(names); ++i) {
    if (names[i] == name) return values[i];
  }
  return {};
}

void HeaderList::SetValue(const Text& name, const Text& value) {
  for (int i = 1; i <= Count(names); ++i) {
    if (names[i] == name) {
      values[i] = value;
      return;
    }
  }
  // Add is called without toUtf8 here, so a new entry keeps its bytes as given.
  Add(name, value);
}

Text HeaderList::ToQueryText(bool encode) const {
  std::string out;
  for (int i = 1; i <= Count(names); ++i) {
    // The separator goes before each entry but the first, so nothing trails.
    if (i > 1) out += '&';
    out += (encode ? UrlEncode(names[i], true, false) : names[i]).view();
    out += '=';
    out += (encode ? UrlEncode(values[i], true, false) : values[i]).view();
  }
  return Text(std::move(out));
}

Text HeaderList::ToHeaderText(bool encode) const {
  std::string out;
  for (int i = 1; i <= Count(names); ++i) {
    if (i > 1) out += "\r\n";
    out += names[i].view();
    out += ": ";
    out += (encode ? UrlEncode(values[i], true, false) : values[i]).view();
  }
  return Text(std::move(out));
}

void HeaderList::GetNames(TextArray& target) const { target = names; }

void HeaderList::GetValues(TextArray& target) const { target = values; }

void HeaderList::Clear() {
  cangtou::Clear(names);
  cangtou::Clear(values);
}

void HeaderList::Remove(const Text& name) {
  for (int i = 1; i <= Count(names); ++i) {
    if (names[i] == name) {
      RemoveAt(names, i);
      RemoveAt(values, i);
      return;
    }
  }
}

Text HeaderList::ToJsonText() const {
  Text json = "{";
  for (int i = 1; i <= Count(names); ++i) {
    json += Text("\"") + names[i] + "\":\"" + EscapeQuotes(values[i]) + "\",";
  }
  // Each entry ends in ",", and only the last is dropped: one entry a=1 gives {"a":"1", and then
  // {"a":"1"} once the brace is added. An empty list stays "{", which has no comma to strip, and
  // becomes "{}".
  StripAffix(json, ",");
  return json + "}";
}

Text HeaderList::EscapeQuotes(const Text& text) {
  return ReplaceMany(text, {}, {{.find = "\"", .replacement = "\\\""}});
}

Text HeaderList::StripAffix(Text& text, const Text& affix) {
  const std::string_view a = affix.view();
  std::string_view t = text.view();
  if (t.ends_with(a)) t.remove_suffix(a.size());
  if (t.starts_with(a)) t.remove_prefix(a.size());
  // The new Text is built from the view before the assignment replaces text, which the view points
  // into.
  text = Text(t);
  return text;
}

Text TextBefore(const Text& text, const Text& separator) {
  const int at = FindText(text, separator);
  return at < 1 ? Text() : TextLeft(text, at - 1);
}

Text TextAfter(const Text& text, const Text& separator) {
  const int at = FindLastText(text, separator);
  if (at < 1) return {};
  // Positions are 1-based: in "a=b=c" the last "=" is at 4, so the text from byte offset 4, "c",
  // is kept.
  return Text(text.view().substr(static_cast<std::size_t>(at - 1) + separator.size()));
}

Text UrlEncode(const Text& text, bool keepSafe, bool toUtf8) {
  if (text.empty()) return {};
  const Text source = toUtf8 ? GbkToUtf8(text) : text;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(source.size() * 3);
  for (const char c : source.view()) {
    // Taken as unsigned so a byte above 0x7F still gives hex digits 0 to 15; a space, 0x20,
    // becomes %20.
    const auto b = static_cast<unsigned char>(c);
    const bool safe = b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                      (b >= 'a' && b <= 'z');
    if (keepSafe && safe) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return Text(std::move(out));
}

Text GbkToUtf8(const Text& text) { return Text(GbkToUtf8String(text)); }

}  // namespace cangtou
