// cangtou-index quality: composes poems for names nobody tuned the composer
// to and measures them as a reader would notice.
#pragma once

namespace cangtou::poemsvc {

class VerseIndex;

// Whether a reader's character set (GB2312) holds c: by its own code, also
// when the index files it under another form (乾 under 干).
[[nodiscard]] bool InGb2312(const VerseIndex& index, char32_t c);

// argv[2] is the index; the rest are options (see the tool's usage).
int RunQuality(int argc, char** argv);

}  // namespace cangtou::poemsvc
