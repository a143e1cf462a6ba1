/*
 * Builds the 出处 table dialog: one row per CreditRow with its line, poet, dynasty and title, and a
 * 全诗 button wherever the row has a source poem number and a callback was given. The button only
 * calls askSource with that number. The caller later passes the answer to ShowSourceText, which
 * finds the hidden plain-text area by its object name "全诗"; that shared name is the only link
 * between the two functions. The dialog deletes itself when closed, so a caller must not use its
 * pointer after that.
 */
#include "app/qt/credits_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt/conversions.h"

namespace cangtou {
namespace {

constexpr int kTextPixels = 16;  // readable beside the window's 35-pixel lines

}  // namespace

QDialog* MakeCreditsDialog(QWidget* parent, const std::vector<CreditRow>& rows,
                           std::function<void(long long poem)> askSource) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("出处"));
  dialog->setWindowTitle(QStringLiteral("出处"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QFont font = dialog->font();
  font.setPixelSize(kTextPixels);
  dialog->setFont(font);

  auto* table = new QTableWidget(static_cast<int>(rows.size()), 5, dialog);
  table->setObjectName(QStringLiteral("出处表"));
  table->setHorizontalHeaderLabels({QStringLiteral("诗句"), QStringLiteral("诗人"),
                                    QStringLiteral("朝代"), QStringLiteral("诗题"),
                                    QStringLiteral("全诗")});
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const CreditRow& row = rows[static_cast<std::size_t>(r)];
    const LineCredit& c = row.credit;
    // A row counts as known when it has a poet or a title. Otherwise the poet cell reads 出处不详,
    // while the dynasty and title cells still show whatever they hold.
    const bool known = !c.poet.empty() || !c.title.empty();
    QString title = ToQString(c.title);
    if (c.adapted) title += QStringLiteral("（据原句改写）");
    // A run: its label, then its lines, one to a line of the cell.
    QString line = ToQString(row.line);
    if (!row.label.empty()) line = ToQString(row.label) + QStringLiteral("：\n") + line;
    const QString cells[] = {line, known ? ToQString(c.poet) : QStringLiteral("出处不详"),
                             ToQString(c.dynasty), title};
    for (int col = 0; col < 4; ++col) table->setItem(r, col, new QTableWidgetItem(cells[col]));
    // Column 4 stays empty unless the poem number is positive and askSource is set. The lambda
    // holds its own copy of askSource, and dialog as the connection's context limits the
    // connection to the dialog's life.
    if (c.poem > 0 && askSource) {
      auto* button = new QPushButton(QStringLiteral("全诗"), table);
      button->setAccessibleName(QStringLiteral("全诗：") + title);
      QObject::connect(button, &QPushButton::clicked, dialog,
                       [askSource, poem = c.poem] { askSource(poem); });
      table->setCellWidget(r, 4, button);
    }
  }
  table->resizeColumnsToContents();
  table->resizeRowsToContents();
  table->horizontalHeader()->setStretchLastSection(true);

  auto* source = new QPlainTextEdit(dialog);
  source->setObjectName(QStringLiteral("全诗"));
  source->setReadOnly(true);
  source->setAccessibleName(QStringLiteral("全诗"));
  source->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(table, 3);
  layout->addWidget(source, 2);
  layout->addWidget(buttons);
  // Header plus every row height plus 90 for the button box and margins, capped at 720. For
  // example, a 30-pixel header and five 40-pixel rows give 320.
  int height = table->horizontalHeader()->height() + 90;
  for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
  dialog->resize(std::max(640, table->horizontalHeader()->length() + 40), std::min(height, 720));
  return dialog;
}

void ShowSourceText(QDialog* dialog, const QString& text) {
  // Relies on the object name set when the dialog was built; a dialog without that child leaves
  // the call doing nothing.
  auto* source = dialog->findChild<QPlainTextEdit*>(QStringLiteral("全诗"));
  if (!source) return;
  source->setPlainText(text);
  source->show();
  // Grows to at least 520 pixels so the revealed area has room under the table (stretches 3 to 2);
  // a taller dialog keeps its height.
  if (dialog->height() < 520) dialog->resize(dialog->width(), 520);
}

}  // namespace cangtou
