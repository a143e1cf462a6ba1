// The 出处 dialog: each line of the poem with its poet, dynasty and title, a
// run of lines from one poem once, and the whole source poem a click away.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "app/services.h"

namespace cangtou {

// A modeless dialog (named "出处") with one table row (出处表) per line or
// run: 诗句, 诗人, 朝代, 诗题, and a button 全诗 where the service numbered the
// source poem, which calls askSource with that number; the answer goes under
// the table (ShowSourceText). A line without a known source says 出处不详.
// Deletes itself when closed.
QDialog* MakeCreditsDialog(QWidget* parent, const std::vector<CreditRow>& rows,
                           std::function<void(long long poem)> askSource = {});

// Shows text in dialog's source area (named "全诗").
void ShowSourceText(QDialog* dialog, const QString& text);

}  // namespace cangtou
