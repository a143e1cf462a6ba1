// 组合框1: the JPEG and PNG pictures of the folder 背景 beside the program,
// offered as the window's background.
#pragma once

#include "app/services.h"
#include "text/types.h"

namespace cangtou {

// DataDirectory() + "/背景": beside the program, or in share/cangtou when installed.
Text PictureFolder();

// Adds the bare names of folder's *.jpg files, then its *.png files (letters
// in either case; not subfolders, never folders) to 组合框1, processing events
// after each; selects the second entry (the only one, or none) without
// loading it, and focuses the combo box. A missing folder leaves it empty.
void FillBackgroundList(WindowServices& services, const Text& folder);
void FillBackgroundList(WindowServices& services);  // folder: PictureFolder()

// Loads the selected entry's file from folder and makes it the background,
// also when it was already chosen. A file that cannot be read (or no
// selection) gives empty bytes: the plain window colour shows.
void OnBackgroundSelected(WindowServices& services, const Text& folder);
void OnBackgroundSelected(WindowServices& services);  // folder: PictureFolder()

}  // namespace cangtou
