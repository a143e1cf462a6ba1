// The whole poem a line was taken from: GET /source?poem=N, the GBK page the
// program's 全诗 reads, and /api/source?poem=N, the same as JSON. Answered
// beside the poem routes (Respond) but apart from them, since they read the
// index rather than compose. Plain functions, tested without a server.
#pragma once

#include <optional>
#include <string_view>

#include "service/server/routes.h"
#include "service/server/whole_poem.h"

namespace cangtou::poemsvc {

class VerseIndex;  // verse_index.h

// The answer for /source and /api/source, nullopt for any other path (the
// caller then asks Respond). poem is a decimal number below the index's poem
// count: anything else is 400 (missing, not a number) or 404 (no such poem,
// or one the index holds no line of), as a status page on /source and as
// {"error":…,"message":…} on /api/source. Other methods than GET and HEAD get
// 405.
std::optional<Reply> RespondSource(std::string_view method, std::string_view target,
                                   const VerseIndex& index);

// {"poem":12,"author":"李白","dynasty":"唐","title":"静夜思","lines":["床前明月光",…]}
std::string WholePoemToJson(const WholePoem& poem);

}  // namespace cangtou::poemsvc
