/*
 * Lists a folder's picture files as combo-box entries and turns a chosen entry back into a file to
 * load. Each selection rebuilds the entries from a fresh folder listing and matches them by
 * position, so entries and files stay paired by order. BackgroundLoader passes paths from the
 * user-interface thread to one loading thread through a single slot guarded by a mutex.
 */
#include "app/logic/background_chooser.h"

#include "text/codec.h"
#include "text/environment.h"
#include "text/find_files.h"

namespace cangtou {

Text PictureFolder() { return DataDirectory() + "/背景"_gbk; }

namespace {

TextArray PictureFiles(const Text& folder) {
  TextArray names;
  FindFiles(folder, "*.jpg|*.png", names);
  return names;
}

// With no dot, rfind gives npos and substr keeps the whole name.
Text Stem(const Text& file) { return Text(file.view().substr(0, file.view().rfind('.'))); }

}  // namespace

Text BuiltInEntry() { return "默认"_gbk; }

std::vector<Text> PictureEntries(const TextArray& files) {
  std::vector<Text> entries;
  for (int i = 1; i <= Count(files); ++i) {
    const Text stem = Stem(files[i]);
    bool shared = stem == BuiltInEntry();
    // Every file is compared with every other, so {x.jpg, x.png, y.png} gives {x.jpg, x.png, y}.
    for (int k = 1; k <= Count(files) && !shared; ++k) shared = k != i && Stem(files[k]) == stem;
    entries.push_back(shared ? files[i] : stem);
  }
  return entries;
}

void FillBackgroundList(WindowServices& services, const Text& folder) {
  services.AddComboItem(BuiltInEntry());
  for (const Text& entry : PictureEntries(PictureFiles(folder))) {
    services.AddComboItem(entry);
    services.ProcessEvents();
  }
  services.SetComboSelection(0);
  services.FocusCombo();
}

void FillBackgroundList(WindowServices& services) { FillBackgroundList(services, PictureFolder()); }

void BackgroundLoader::Load(WindowServices& services, const Text& path) {
  {
    std::lock_guard lock(mutex_);
    waiting_ = path;
    if (loading_) return;  // the running load takes it next
    loading_ = true;
  }
  // When no thread can be started, the load runs here on the caller's thread before Load returns.
  if (!services.StartThread([this, &services] { LoadWaiting(services); })) LoadWaiting(services);
}

void BackgroundLoader::LoadWaiting(WindowServices& services) {
  while (true) {
    Text path;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_) {
        // loading_ is cleared under the same lock that found the slot empty, so a Load that
        // arrives afterwards starts a new load instead of leaving its path unread.
        loading_ = false;
        return;
      }
      path = std::move(*waiting_);
      waiting_.reset();
    }
    if (path.empty()) {
      services.ShowBuiltInBackground();
      continue;
    }
    const std::optional<Bytes> picture = ReadFileUpTo(path, kMaxWholeFileBytes);
    if (!picture) continue;  // too large to be a picture: the window keeps its own
    {
      // A newer choice is waiting: this picture would only flash up.
      std::lock_guard lock(mutex_);
      if (waiting_) continue;
    }
    services.SetBackgroundPicture(*picture);
  }
}

void OnBackgroundSelected(WindowServices& services, BackgroundLoader& loader, const Text& folder) {
  const int selection = services.ComboSelection();
  if (selection == 0) {
    loader.Load(services, {});
    return;
  }
  const Text entry = services.ComboItemText(selection);
  const TextArray files = PictureFiles(folder);
  const std::vector<Text> entries = PictureEntries(files);
  Text file = entry;  // gone: a path that reads as nothing
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == entry) file = files[static_cast<int>(i) + 1];
  loader.Load(services, folder + "/" + file);
}

void OnBackgroundSelected(WindowServices& services, BackgroundLoader& loader) {
  OnBackgroundSelected(services, loader, PictureFolder());
}

}  // namespace cangtou
