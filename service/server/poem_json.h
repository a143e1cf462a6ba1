// The JSON answers of /api/poem, in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "service/core/compose.h"

namespace cangtou::poemsvc {

// {"name":"张三","num":7,"type":"head","rhyme":"quatrain","rhymeGroup":"…",
//  "lines":[{"text":"张…","highlight":0,"author":"…","dynasty":"唐","title":"…",
//            "adapted":false,"poem":123,"run":0},…],
//  "runs":[{"lines":[2,4],"label":"二至四句","from":1,"poem":123,"author":"…",
//           "dynasty":"唐","title":"…"}]}
// highlight is the 0-based character index of the name's character in the
// line, or null for a line that completes a short name's quatrain. A line's
// poem is its source poem's number (/api/source?poem=N), null when unknown;
// its run the index into runs of the run it belongs to, else null. A run's
// lines are the display lines it covers, from 1, both ends included; from
// the number of its first line in the source poem, from 1; runs is [] when
// the poem has none.
std::string PoemToJson(const PoemRequest& request, const Poem& poem);

// {"error":"<code>","message":"<utf8Message>"}; code is a short English word
// for programs ("no-han", "bad-num"), message a sentence for people.
std::string ErrorJson(std::string_view code, std::string_view utf8Message);

// s as a JSON string literal, quotes included; control characters as \u00XX.
// Invalid UTF-8 bytes become U+FFFD so the document always parses.
std::string JsonString(std::string_view utf8);

}  // namespace cangtou::poemsvc
