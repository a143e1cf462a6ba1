#include "app/qt/name_edit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace cangtou {

void NameEdit::SetHint(const QString& hint) {
  hint_ = hint;
  setAccessibleDescription(hint);
  update();
}

QFont NameEdit::HintFont() const {
  QFont regular = font();
  regular.setBold(false);
  return regular;
}

void NameEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  // A centred hint gives way to the cursor when the field has the focus, as
  // QLineEdit's own does; typing (or composing) needs the focus, so neither
  // text nor an input method's preedit ever shows under the hint.
  if (hint_.isEmpty() || !text().isEmpty() || (hasFocus() && (alignment() & Qt::AlignHCenter)))
    return;
  QPainter painter(this);
  const QFont regular = HintFont();
  painter.setFont(regular);
  painter.setPen(palette().color(QPalette::PlaceholderText));
  // Where QLineEdit puts its own text: the style's contents rectangle less
  // the text margins and QLineEdit's two pixels each side.
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect area = style()
                         ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                         .marginsRemoved(textMargins())
                         .adjusted(2, 0, -2, 0);
  const QString shown = QFontMetrics(regular).elidedText(hint_, Qt::ElideRight, area.width());
  painter.drawText(area, static_cast<int>(alignment()), shown);
}

}  // namespace cangtou
