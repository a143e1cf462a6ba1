// A poem of the right shape without an index, for the targets that fuzz the
// request side: the name's characters at the asked place among filler.
#pragma once

#include "service/core/compose.h"

namespace cangtou::fuzz {

poemsvc::Poem FakePoem(const poemsvc::PoemRequest& request);

}  // namespace cangtou::fuzz
