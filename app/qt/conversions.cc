#include "app/qt/conversions.h"

#include <QList>
#include <QResource>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/picture/picture_decode.h"
#include "text/codec.h"

namespace cangtou {

QString ToQString(const Text& text) { return QString::fromStdString(GbkToUtf8String(text)); }

Text FromQString(const QString& text) { return Utf8ToGbk(text.toStdString()); }

namespace {

// Handed to the image without a copy, like the RGBA pixels below; the raster
// painter looks colours up in the table as it tiles.
QImage IndexedImage(IndexedPicture&& decoded) {
  auto* pixels = new std::vector<std::uint8_t>(std::move(decoded.indices));
  QImage image(
      pixels->data(), decoded.width, decoded.height, decoded.stride, QImage::Format_Indexed8,
      [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
  if (image.isNull()) {
    delete pixels;
    return image;
  }
  image.setColorTable(QList<QRgb>(decoded.palette.begin(), decoded.palette.end()));
  return image;
}

}  // namespace

QImage DecodeToImage(const Bytes& picture) {
  const std::span<const std::uint8_t> bytes{picture.data(), picture.size()};
  // A palette picture (the built-in one is) stays one byte per pixel: a
  // quarter of the memory of its colours spelt out.
  if (std::optional<IndexedPicture> indexed = DecodeIndexedPng(bytes))
    return IndexedImage(std::move(*indexed));
  std::optional<Picture> decoded = DecodePicture(bytes);
  if (!decoded) return {};
  // Turned in place into the format the raster painter tiles fastest, then
  // handed to the image without a copy: one picture-sized buffer at a time.
  auto* pixels = new std::vector<std::uint8_t>(std::move(decoded->rgba));
  for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) {
    std::uint8_t* p = pixels->data() + i;
    const QRgb premultiplied = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
    std::memcpy(p, &premultiplied, 4);
  }
  QImage image(
      pixels->data(), decoded->width, decoded->height, decoded->width * 4,
      QImage::Format_ARGB32_Premultiplied,
      [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
  if (image.isNull()) delete pixels;
  return image;
}

QImage BuiltInBackground() {
  // QResource rather than QFile: no QObject, so this may run on a thread
  // before the QApplication exists without Qt taking that thread for its main
  // thread.
  const QResource resource(QStringLiteral(":/background.png"));
  if (!resource.isValid()) return {};
  const QByteArray data = resource.uncompressedData();
  return DecodeToImage(
      Bytes(std::string_view(data.constData(), static_cast<std::size_t>(data.size()))));
}

}  // namespace cangtou
