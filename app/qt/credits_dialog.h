// The 出处 dialog: each line of the poem with its poet, dynasty and title.
#pragma once

#include <QDialog>
#include <vector>

#include "app/services.h"

namespace cangtou {

// A modeless dialog (named "出处") with one table row per line: 诗句, 诗人,
// 朝代, 诗题; a line without a known source says 出处不详. Deletes itself
// when closed.
QDialog* MakeCreditsDialog(QWidget* parent, const std::vector<CreditRow>& rows);

}  // namespace cangtou
