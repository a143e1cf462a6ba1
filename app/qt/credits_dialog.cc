#include "app/qt/credits_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt/conversions.h"

namespace cangtou {

QDialog* MakeCreditsDialog(QWidget* parent, const std::vector<CreditRow>& rows) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("出处"));
  dialog->setWindowTitle(QStringLiteral("出处"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);

  auto* table = new QTableWidget(static_cast<int>(rows.size()), 4, dialog);
  table->setObjectName(QStringLiteral("出处表"));
  table->setHorizontalHeaderLabels({QStringLiteral("诗句"), QStringLiteral("诗人"),
                                    QStringLiteral("朝代"), QStringLiteral("诗题")});
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const CreditRow& row = rows[static_cast<std::size_t>(r)];
    const LineCredit& c = row.credit;
    const bool known = !c.poet.empty() || !c.title.empty();
    QString title = ToQString(c.title);
    if (c.adapted) title += QStringLiteral("（据原句改写）");
    const QString cells[] = {ToQString(row.line),
                             known ? ToQString(c.poet) : QStringLiteral("出处不详"),
                             ToQString(c.dynasty), title};
    for (int col = 0; col < 4; ++col) table->setItem(r, col, new QTableWidgetItem(cells[col]));
  }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(table);
  layout->addWidget(buttons);
  dialog->resize(560, 80 + 34 * static_cast<int>(rows.size()));
  return dialog;
}

}  // namespace cangtou
