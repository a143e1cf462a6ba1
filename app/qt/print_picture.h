// 打印…: a picture through the platform's print dialog (a PDF printer counts).
#pragma once

#include <QImage>
#include <QWidget>

class QPrinter;

namespace cangtou {

// Asks where and how to print on printer (the dialog starts from its
// settings: an output file name chooses the PDF printer), then prints
// picture as large as the page allows, its proportions kept, centred across
// the page. False when the person cancels or the printer cannot be opened.
bool PrintPicture(QWidget* parent, QPrinter& printer, const QImage& picture);
// The same on a new high-resolution printer named "藏头诗".
bool PrintPicture(QWidget* parent, const QImage& picture);

}  // namespace cangtou
