// 选项…: the choices the poem service offers (five or seven characters, the
// name at the head, the end or the middle, the rhyme, a theme).
#pragma once

#include <QDialog>
#include <functional>

#include "poem/poem_request.h"

namespace cangtou {

// A window-modal dialog (named "选项") showing current; 确定 hands the
// choices to chosen, 恢复默认 puts back the program's own request. Deletes
// itself when closed.
QDialog* MakeOptionsDialog(QWidget* parent, const PoemChoices& current,
                           std::function<void(const PoemChoices&)> chosen);

}  // namespace cangtou
