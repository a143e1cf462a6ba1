/*
 * Feeds the same bytes to both picture decoders. Either may refuse them, but a picture that comes
 * back must have positive sizes, at most kMaxPicturePixels pixels, four RGBA bytes per pixel, and
 * for the indexed form a stride of at least the width, divisible by 4, with stride × height
 * indices.
 */
#include <cstdint>
#include <cstdlib>

#include "app/picture/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<cangtou::Picture> picture = cangtou::DecodePicture({data, size});
  if (picture) {
    // The product is taken in 64 bits so that two large ints cannot overflow before the limit
    // check.
    const auto pixels = static_cast<std::int64_t>(picture->width) * picture->height;
    if (picture->width <= 0 || picture->height <= 0 || pixels > cangtou::kMaxPicturePixels ||
        picture->rgba.size() != static_cast<std::size_t>(pixels) * 4)
      std::abort();
  }
  std::optional<cangtou::IndexedPicture> indexed = cangtou::DecodeIndexedPng({data, size});
  if (indexed) {
    const auto pixels = static_cast<std::int64_t>(indexed->width) * indexed->height;
    if (indexed->width <= 0 || indexed->height <= 0 || pixels > cangtou::kMaxPicturePixels ||
        indexed->stride < indexed->width || indexed->stride % 4 != 0 ||
        indexed->indices.size() != static_cast<std::size_t>(indexed->stride) * indexed->height)
      std::abort();
  }
  return 0;
}
