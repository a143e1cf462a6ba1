#include "app/qt/conversions.h"

#include <QFile>
#include <cstring>

#include "app/qt/picture_decode.h"
#include "text/codec.h"

namespace cangtou {

QString ToQString(const Text& text) { return QString::fromStdString(GbkToUtf8String(text)); }

Text FromQString(const QString& text) { return Utf8ToGbk(text.toStdString()); }

QImage DecodeToImage(const Bytes& picture) {
  std::optional<Picture> decoded = DecodePicture({picture.data(), picture.size()});
  if (!decoded) return {};
  QImage image(decoded->width, decoded->height, QImage::Format_RGBA8888);
  if (image.isNull()) return {};
  const auto rowBytes = static_cast<std::size_t>(decoded->width) * 4;
  for (int y = 0; y < decoded->height; ++y)
    std::memcpy(image.scanLine(y), decoded->rgba.data() + rowBytes * static_cast<std::size_t>(y),
                rowBytes);
  return image;
}

QImage BuiltInBackground() {
  QFile file(QStringLiteral(":/background.png"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return DecodeToImage(Bytes(std::string_view(data.constData(), static_cast<std::size_t>(data.size()))));
}

}  // namespace cangtou
