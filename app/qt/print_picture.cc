/*
 * Runs the print dialog on the given printer, then draws the image scaled to fit the page,
 * proportions kept, centred horizontally at the top of the page.
 */
#include "app/qt/print_picture.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace cangtou {

bool PrintPicture(QWidget* parent, QPrinter& printer, const QImage& picture) {
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("打印"));
  dialog.setWindowTitle(QStringLiteral("打印"));
  if (dialog.exec() != QDialog::Accepted) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  QSize size = picture.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  // E.g. a 1200×1632 image on a 4800×6000 page scales to 4411×6000 and shifts right by 194;
  // setWindow then maps the image's own pixels onto that viewport.
  painter.setViewport(page.x() + (page.width() - size.width()) / 2, page.y(), size.width(),
                      size.height());
  painter.setWindow(picture.rect());
  painter.drawImage(0, 0, picture);
  return painter.end();
}

bool PrintPicture(QWidget* parent, const QImage& picture) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("藏头诗"));
  return PrintPicture(parent, printer, picture);
}

}  // namespace cangtou
