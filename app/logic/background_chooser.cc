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

void OnBackgroundSelected(WindowServices& services, const Text& folder) {
  const Text name = services.ComboItemText(services.ComboSelection());
  services.SetBackgroundPicture(ReadWholeFile(folder + "/" + name));
}

void OnBackgroundSelected(WindowServices& services) {
  OnBackgroundSelected(services, PictureFolder());
}

}  // namespace cangtou
