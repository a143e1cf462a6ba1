// cangtou-index quality: composes poems for names nobody tuned the composer
// to and measures them as a reader would notice.
#pragma once

namespace cangtou::poemsvc {

// argv[2] is the index; the rest are options (see the tool's usage).
int RunQuality(int argc, char** argv);

}  // namespace cangtou::poemsvc
