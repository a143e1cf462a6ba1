// Crossings between the program's values and Qt's: GBK texts to QString and
// back, picture bytes to QImage, the built-in background.
#pragma once

#include <QImage>
#include <QString>

#include "text/types.h"

namespace cangtou {

// GBK bytes as the window shows them; bytes that are not GBK (the lone first
// byte of a typing step) become U+FFFD.
QString ToQString(const Text& text);
// What the user typed, as GBK; characters GBK cannot hold come back as GB18030.
Text FromQString(const QString& text);

// The bytes of a PNG or JPEG file decoded by our own decoders
// (picture_decode.h); a null image when they do not decode. A palette PNG
// gives an Indexed8 image, anything else opaque premultiplied ARGB32.
QImage DecodeToImage(const Bytes& picture);

// The 600 x 800 picture compiled into the program. Creates no QObject, so
// any thread may call it, also before the QApplication exists.
QImage BuiltInBackground();

}  // namespace cangtou
