// A stand-in for the composer with poems that are easy to predict: line i holds
// the name's character i at its place among fixed filler characters; a short
// name gets completing lines up to four. Line 3 is marked adapted.
#pragma once

#include "service/core/compose.h"

namespace cangtou::poemsvc::testing {

Poem FakePoem(const PoemRequest& request);

}  // namespace cangtou::poemsvc::testing
