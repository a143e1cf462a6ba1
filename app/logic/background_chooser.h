// 组合框1: the JPEG and PNG pictures of the folder 背景 beside the program,
// offered as the window's background.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "app/services.h"
#include "text/types.h"

namespace cangtou {

// DataDirectory() + "/背景": beside the program, or in share/cangtou when installed.
Text PictureFolder();

// The entry of the built-in picture, first in the list.
Text BuiltInEntry();  // "默认"

// The names 组合框1 shows for picture files: each without its extension, but
// whole where two share a name or a name would read as 默认.
// Example: {a.jpg, b.png, b.jpg, 默认.png} -> {a, b.png, b.jpg, 默认.png}.
std::vector<Text> PictureEntries(const TextArray& files);

// Adds 默认, then the names (PictureEntries) of folder's *.jpg files, then
// its *.png files (letters in either case; not subfolders, never folders) to
// 组合框1, processing events after each file; selects 默认, the picture
// shown, and focuses the combo box. A missing folder lists 默认 alone.
void FillBackgroundList(WindowServices& services, const Text& folder);
void FillBackgroundList(WindowServices& services);  // folder: PictureFolder()

// Reads chosen pictures and makes them the background, off the user-interface
// thread and one at a time: a file can be slow to read and a large picture
// slow to decode, and the window must keep answering meanwhile. A choice made
// while one loads waits in a single slot, replacing any choice that waited
// before it, so the last choice is the one that ends up shown and no more
// than one picture is read and decoded at a time. Must outlive the threads
// it starts.
class BackgroundLoader {
 public:
  // Loads path on a thread of services and returns without waiting for it
  // ("" stands for the built-in picture, shown through the same slot so an
  // older choice still loading cannot cover it)
  // (loads it here when no thread can be started). A file that cannot be read gives empty
  // bytes (the plain window colour shows); a file too large to be a picture
  // (over kMaxWholeFileBytes) changes nothing.
  void Load(WindowServices& services, const Text& path);

 private:
  void LoadWaiting(WindowServices& services);  // until the slot is empty

  std::mutex mutex_;
  std::optional<Text> waiting_;
  bool loading_ = false;
};

// Loads the selected entry's file from folder and makes it the background,
// also when it was already chosen; see BackgroundLoader. 默认 shows the
// built-in picture; an entry whose file is gone, or no selection, loads a
// path that gives empty bytes (the plain window colour).
void OnBackgroundSelected(WindowServices& services, BackgroundLoader& loader, const Text& folder);
// folder: PictureFolder()
void OnBackgroundSelected(WindowServices& services, BackgroundLoader& loader);

}  // namespace cangtou
