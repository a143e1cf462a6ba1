// A transparent label that, while pinyin is shown, draws each character with
// its reading above it in the label's colour, as a face with pinyin drawn
// into its glyphs would; without readings it is a plain QLabel.
#pragma once

#include <QLabel>
#include <QStringList>

namespace cangtou {

class PoemLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // One reading per character of the text, "" for none; an empty list draws
  // the plain text exactly as a QLabel does.
  void SetReadings(const QStringList& readings);
  const QStringList& readings() const { return readings_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList readings_;
};

}  // namespace cangtou
