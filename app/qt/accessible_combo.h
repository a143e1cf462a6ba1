// Assistive tools read a combo box by the name it was given: on Linux Qt
// would name it by the entry it shows (a file name, for 组合框1), which says
// nothing of what it chooses.
#pragma once

namespace cangtou {

// Makes every QComboBox with an accessible name expose that name, its
// current entry as its value, its list as its child and "show menu" as its
// action. Once per process; later calls do nothing.
void InstallNamedComboAccessibility();

}  // namespace cangtou
