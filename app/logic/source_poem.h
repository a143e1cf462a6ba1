// The whole poem a line was taken from, one click away in the 出处 dialog:
// asked of the same poem service the poem came from (GET /source?poem=N).
#pragma once

#include "app/logic/program_state.h"
#include "app/services.h"
#include "poem/poem_notes.h"
#include "text/types.h"

namespace cangtou {

// http://<host>/source?poem=<number>.
[[nodiscard]] Text SourcePoemUrl(const Text& host, long long number);

// The source poem, or why there is none as the dialog says it.
struct SourcePoemAnswer {
  SourcePoem poem;  // lines empty on failure
  Text error;       // "" on success
};

// One GET, blocking (time-outs of 15 s). No service, an error status (404:
// the service does not know the poem) or a page without lines each give
// their own message.
SourcePoemAnswer FetchSourcePoem(const Text& host, long long number);

// The text the dialog shows: the credit, then each line; or the error.
Text SourcePoemText(const SourcePoemAnswer& answer);

// 出处's 全诗: fetches poem number off the user-interface thread and hands
// the text to ShowSourcePoem; a thread that cannot start says so at once.
void OnShowSourcePoem(WindowServices& services, const ProgramState& state, long long number);

}  // namespace cangtou
