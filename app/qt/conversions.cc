#include "app/qt/conversions.h"

#include <QFile>
#include <cstdint>
#include <vector>

#include "app/qt/picture_decode.h"
#include "text/codec.h"

namespace cangtou {

QString ToQString(const Text& text) { return QString::fromStdString(GbkToUtf8String(text)); }

Text FromQString(const QString& text) { return Utf8ToGbk(text.toStdString()); }

QImage DecodeToImage(const Bytes& picture) {
  std::optional<Picture> decoded = DecodePicture({picture.data(), picture.size()});
  if (!decoded) return {};
  // The image takes over the decoder's pixels rather than copying them, then
  // becomes the format the raster painter tiles fastest.
  auto* pixels = new std::vector<std::uint8_t>(std::move(decoded->rgba));
  QImage adopted(
      pixels->data(), decoded->width, decoded->height, decoded->width * 4, QImage::Format_RGBA8888,
      [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
  if (adopted.isNull()) {
    delete pixels;
    return {};
  }
  return adopted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage BuiltInBackground() {
  QFile file(QStringLiteral(":/background.png"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return DecodeToImage(
      Bytes(std::string_view(data.constData(), static_cast<std::size_t>(data.size()))));
}

}  // namespace cangtou
