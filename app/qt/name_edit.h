// The name field: a line edit whose grey hint is drawn in the regular weight
// of its face. The field itself types in bold; a hint in bold would load a
// whole second CJK face at start-up only to show four grey characters.
#pragma once

#include <QLineEdit>
#include <QString>

namespace cangtou {

class NameEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

  // Shown grey (the palette's PlaceholderText), aligned as the text is, while
  // the field is empty (and, when centred, not focused, as QLineEdit does);
  // also the field's accessible description. "" shows none.
  void SetHint(const QString& hint);
  const QString& hint() const { return hint_; }
  // The edit's font at the regular weight.
  QFont HintFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString hint_;
};

}  // namespace cangtou
