/*
 * Builds the window-modal 选项 dialog: three drop-downs and a theme field, all filled from current.
 * Each drop-down entry carries its numeric value as item data, so reading currentData gives back
 * the request's numbers directly. 确定 assembles a PoemChoices from the controls and hands it to
 * chosen, then accepts. 取消 only rejects and never calls chosen. 恢复默认 sets the controls from a
 * default-constructed PoemChoices without closing the dialog.
 */
#include "app/qt/options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt/conversions.h"

namespace cangtou {
namespace {

// A drop-down of (text, value) entries with value selected.
QComboBox* Choice(QWidget* parent, const char* name,
                  std::initializer_list<std::pair<const char*, int>> entries, int value) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setAccessibleName(QString::fromUtf8(name));
  for (const auto& [text, v] : entries) box->addItem(QString::fromUtf8(text), v);
  // findData gives -1 for a value not in the list, so the max falls back to the first entry; num 6
  // shows 七言.
  box->setCurrentIndex(std::max(0, box->findData(value)));
  return box;
}

}  // namespace

QDialog* MakeOptionsDialog(QWidget* parent, const PoemChoices& current,
                           std::function<void(const PoemChoices&)> chosen) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("选项"));
  dialog->setWindowTitle(QStringLiteral("选项"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);

  QComboBox* num = Choice(dialog, "每句字数", {{"七言", 7}, {"五言", 5}}, current.num);
  QComboBox* type =
      Choice(dialog, "名字在句中", {{"藏头", 1}, {"藏尾", 2}, {"藏中", 3}}, current.type);
  QComboBox* rhyme = Choice(
      dialog, "押韵", {{"一、二、四句押韵", 3}, {"偶数句押韵", 2}, {"不押韵", 1}}, current.rhyme);
  auto* theme = new QLineEdit(ToQString(current.theme), dialog);
  theme->setObjectName(QStringLiteral("主题"));
  theme->setAccessibleName(QStringLiteral("主题"));
  theme->setPlaceholderText(QStringLiteral("可不填，如 春、秋月、送别"));
  theme->setMaxLength(16);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("每句字数"), num);
  form->addRow(QStringLiteral("名字在句中"), type);
  form->addRow(QStringLiteral("押韵"), rhyme);
  form->addRow(QStringLiteral("主题"), theme);

  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  QPushButton* reset = buttons->addButton(QStringLiteral("恢复默认"), QDialogButtonBox::ResetRole);
  // The lambda copies the control pointers. They are the dialog's children, so they live as long
  // as the connection does. The theme is cleared rather than taken from the defaults.
  QObject::connect(reset, &QPushButton::clicked, dialog, [=] {
    const PoemChoices defaults;
    num->setCurrentIndex(num->findData(defaults.num));
    type->setCurrentIndex(type->findData(defaults.type));
    rhyme->setCurrentIndex(rhyme->findData(defaults.rhyme));
    theme->clear();
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [=] {
    // trimmed drops leading and trailing whitespace, so a theme of only spaces arrives empty.
    // chosen runs before accept, while the dialog and its controls still exist.
    chosen({.num = num->currentData().toInt(),
            .type = type->currentData().toInt(),
            .rhyme = rhyme->currentData().toInt(),
            .theme = FromQString(theme->text().trimmed())});
    dialog->accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

  auto* layout = new QVBoxLayout(dialog);
  auto* note =
      new QLabel(QStringLiteral("下一次按「生成」时按这些写诗；不改动就和原来一样。"), dialog);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace cangtou
