#include "text/codec.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>

namespace cangtou {
namespace {

// One converter per thread and direction: iconv_t is not thread-safe, and
// opening one costs more than most conversions.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; an input unit that does not convert is skipped (unitSize
  // bytes) and stands as replacement in the output.
  std::string Run(std::string_view in, std::size_t unitSize, std::string_view replacement) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1) || in.empty()) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t done = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + done;
      std::size_t dstLeft = out.size() - done;
      const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      done = out.size() - dstLeft;
      if (rc != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ (invalid) or EINVAL (cut off at the end): replace and skip.
      if (out.size() - done < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      std::memcpy(out.data() + done, replacement.data(), replacement.size());
      done += replacement.size();
      const std::size_t skip = std::min(unitSize, srcLeft);
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(done);
    return out;
  }

 private:
  iconv_t cd_;
};

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
constexpr char16_t kUtf16Replacement[] = u"\uFFFD";

}  // namespace

Text Utf8ToGbk(std::string_view utf8) {
  thread_local Converter c("GB18030", "UTF-8");
  return Text(c.Run(utf8, 1, "?"));
}

std::string GbkToUtf8String(const Text& gbk) {
  thread_local Converter c("UTF-8", "GB18030");
  return c.Run(gbk.view(), 1, kUtf8Replacement);
}

std::u16string GbkToUtf16(const Text& gbk) {
  thread_local Converter c("UTF-16LE", "GB18030");
  const std::string_view rep(reinterpret_cast<const char*>(kUtf16Replacement), 2);
  std::string bytes = c.Run(gbk.view(), 1, rep);
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

Text Utf16ToGbk(std::u16string_view utf16) {
  thread_local Converter c("GB18030", "UTF-16LE");
  return Text(c.Run({reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2}, 2, "?"));
}

}  // namespace cangtou
