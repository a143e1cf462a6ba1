// 打印…: a picture through the platform's print dialog (a PDF printer counts).
#pragma once

#include <QImage>
#include <QWidget>

namespace cangtou {

// Asks where and how to print, then prints picture as large as the page
// allows, its proportions kept. False when the person cancels.
bool PrintPicture(QWidget* parent, const QImage& picture);

}  // namespace cangtou
