// Listing the files of a folder by wildcard patterns.
#pragma once

#include "text/types.h"

namespace cangtou {

struct FindFilesOptions {
  bool withPath = false;   // names carry the folder and "/"
  bool sorted = false;     // the whole output is sorted by CompareText
  bool recursive = false;  // descend into subfolders; output is then appended to, not emptied
};

// Lists the files (never folders; hidden files too) of folder whose whole
// names match one of the "|"-separated patterns ('*' any run, '?' one
// character, ASCII letters without regard to case). Names for the first
// pattern come before those of the second; within a pattern, in the folder's
// stable order (case-insensitive alphabetical). Returns Count(output).
// "*.jpg|*.png" on {b.png, a.jpg, c.jpg} gives a.jpg, c.jpg, b.png.
// Paths are GBK; pending window events are processed after every name.
int FindFiles(const Text& folder, const Text& patterns, TextArray& output,
              const FindFilesOptions& options = {});

// Whole-name, case-insensitive wildcard match ('*', '?'), by characters.
bool WildcardMatch(const Text& pattern, const Text& name);

// Ascending order by CompareText, by insertion with bisection; identical
// names end up next to each other.
void SortTextArray(TextArray& array);

}  // namespace cangtou
