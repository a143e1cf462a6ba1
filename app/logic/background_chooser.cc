#include "app/logic/background_chooser.h"

#include "text/codec.h"
#include "text/environment.h"
#include "text/find_files.h"

namespace cangtou {

Text PictureFolder() { return DataDirectory() + "/背景"_gbk; }

void FillBackgroundList(WindowServices& services, const Text& folder) {
  TextArray names;
  FindFiles(folder, "*.jpg|*.png", names);
  const int count = Count(names);
  for (int i = 1; i <= count; ++i) {
    services.AddComboItem(names[i]);
    services.ProcessEvents();
  }
  // The combo box clamps: the second entry, the only one, or none.
  services.SetComboSelection(1);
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
  if (!services.StartThread([this, &services] { LoadWaiting(services); })) LoadWaiting(services);
}

void BackgroundLoader::LoadWaiting(WindowServices& services) {
  while (true) {
    Text path;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_) {
        loading_ = false;
        return;
      }
      path = std::move(*waiting_);
      waiting_.reset();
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
  const Text name = services.ComboItemText(services.ComboSelection());
  loader.Load(services, folder + "/" + name);
}

void OnBackgroundSelected(WindowServices& services, BackgroundLoader& loader) {
  OnBackgroundSelected(services, loader, PictureFolder());
}

}  // namespace cangtou
