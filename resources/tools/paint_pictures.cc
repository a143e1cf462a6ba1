// Paints the program's pictures: the built-in background (an ink-wash
// landscape on rice paper) and the sample pictures of the folder "背景".
// Run by make_pictures.sh; the outputs are committed, this is not built with
// the program.
//
// Every picture is a tile the window repeats from its top left corner, so
// whatever crosses an edge is drawn again on the opposite side, and the wash
// ends in the colour it starts with. The poem's labels sit in the band
// y = 232..504 of the window; there the pictures stay pale (the poem's blue
// needs a relative luminance of about 0.83 behind it for 4.5:1), and
// check_pictures holds them to that.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

std::mt19937 rng(20240611);

double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Where the poem is written, in window rows, with a margin for soft edges.
constexpr double kPoemTop = 224;
constexpr double kPoemBottom = 512;

// Draws a shape once for its own tile and once for each neighbour, so a shape
// that leaves one edge comes back in at the opposite one.
void Wrapped(QPainter& p, const QSize& tile, const std::function<void()>& draw) {
  for (int dy : {-1, 0, 1}) {
    for (int dx : {-1, 0, 1}) {
      p.save();
      p.translate(dx * tile.width(), dy * tile.height());
      draw();
      p.restore();
    }
  }
}

// A mountain ridge by midpoint displacement: heights for x = 0..width.
std::vector<double> Ridge(int width, double base, double roughness, double amplitude) {
  int n = 1;
  while (n < width) n *= 2;
  std::vector<double> h(static_cast<size_t>(n) + 1, base);
  h[0] = base + Uniform(-amplitude, amplitude);
  h[static_cast<size_t>(n)] = base + Uniform(-amplitude, amplitude);
  double spread = amplitude;
  for (int step = n; step > 1; step /= 2) {
    for (int i = step / 2; i < n; i += step) {
      h[static_cast<size_t>(i)] =
          (h[static_cast<size_t>(i - step / 2)] + h[static_cast<size_t>(i + step / 2)]) / 2 +
          Uniform(-spread, spread);
    }
    spread *= roughness;
  }
  h.resize(static_cast<size_t>(width) + 1);
  // Lean the ridge so it ends where it began and the tile joins sideways.
  const double gap = h[0] - h[static_cast<size_t>(width)];
  for (int x = 0; x <= width; ++x) h[static_cast<size_t>(x)] += gap * x / width;
  return h;
}

// One layer of mountains: dark at the ridge, fading into mist below.
void Mountains(QPainter& p, int width, double base, double amplitude, double roughness, QColor ink,
               double mistDepth) {
  std::vector<double> ridge = Ridge(width, base, roughness, amplitude);
  double top = base;
  QPainterPath path;
  path.moveTo(0, ridge[0]);
  for (int x = 1; x <= width; ++x) {
    path.lineTo(x, ridge[static_cast<size_t>(x)]);
    top = std::min(top, ridge[static_cast<size_t>(x)]);
  }
  path.lineTo(width, base + mistDepth);
  path.lineTo(0, base + mistDepth);
  path.closeSubpath();
  QLinearGradient fade(0, top, 0, base + mistDepth);
  fade.setColorAt(0, ink);
  QColor middle = ink;
  middle.setAlphaF(ink.alphaF() * 0.55);
  fade.setColorAt(0.45, middle);
  QColor clear = ink;
  clear.setAlpha(0);
  fade.setColorAt(1, clear);
  p.fillPath(path, fade);
}

// Rice paper: a warm wash from top to bottom through the given colours
// (evenly spaced; the last should equal the first), with faint fibres.
void Paper(QImage& image, const std::vector<QColor>& wash) {
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, image.height());
  for (size_t i = 0; i < wash.size(); ++i)
    gradient.setColorAt(static_cast<double>(i) / static_cast<double>(wash.size() - 1), wash[i]);
  p.fillRect(image.rect(), gradient);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < image.width() * image.height() / 900; ++i) {
    QColor fibre(120, 100, 70, static_cast<int>(Uniform(6, 16)));
    QPen pen(fibre, Uniform(0.4, 0.9));
    QPointF a(Uniform(0, image.width()), Uniform(0, image.height()));
    double angle = Uniform(0, 6.283);
    double length = Uniform(4, 18);
    QPointF b = a + QPointF(std::cos(angle) * length, std::sin(angle) * length);
    Wrapped(p, image.size(), [&] {
      p.setPen(pen);
      p.drawLine(a, b);
    });
  }
}

void Grain(QImage& image, int strength) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      int d = static_cast<int>(Uniform(-strength, strength));
      QRgb c = row[x];
      row[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                    std::clamp(qBlue(c) + d, 0, 255));
    }
  }
}

void Sun(QPainter& p, QPointF centre, double radius, QColor colour) {
  QRadialGradient glow(centre, radius * 2.6);
  QColor halo = colour;
  halo.setAlpha(70);
  glow.setColorAt(0, halo);
  halo.setAlpha(0);
  glow.setColorAt(1, halo);
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(centre, radius * 2.6, radius * 2.6);
  p.setBrush(colour);
  p.drawEllipse(centre, radius, radius);
}

void Birds(QPainter& p, QPointF at, int count, QColor ink) {
  p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < count; ++i) {
    QPointF c = at + QPointF(Uniform(-50, 50), Uniform(-22, 22));
    double s = Uniform(5, 9);
    QPainterPath wing;
    wing.moveTo(c + QPointF(-s, -s * 0.35));
    wing.quadTo(c + QPointF(-s * 0.45, -s * 0.7), c);
    wing.quadTo(c + QPointF(s * 0.45, -s * 0.7), c + QPointF(s, -s * 0.35));
    p.drawPath(wing);
  }
}

// A red seal with a white character, as a painter signs a scroll.
void Seal(QPainter& p, QRectF box, const QString& text) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(178, 34, 34, 225));
  p.drawRoundedRect(box, 3, 3);
  QFont font(QStringLiteral("Noto Serif CJK SC"));
  font.setPixelSize(static_cast<int>(box.height() * 0.62));
  font.setWeight(QFont::Black);
  p.setFont(font);
  p.setPen(QColor(250, 240, 230));
  p.drawText(box, Qt::AlignCenter, text);
}

void VerticalTitle(QPainter& p, QPointF at, const QString& text, int size, QColor ink) {
  QFont font(QStringLiteral("Noto Serif CJK SC"));
  font.setPixelSize(size);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(ink);
  for (int i = 0; i < text.size(); ++i)
    p.drawText(QRectF(at.x(), at.y() + i * size * 1.12, size * 1.2, size * 1.2), Qt::AlignCenter,
               text.mid(i, 1));
}

QImage Landscape(int width, int height, bool dusk) {
  QImage image(width, height, QImage::Format_RGB32);
  // A tinted sky, paler where the poem is written, and the sky's colour again
  // in the mist at the foot, where the tile meets the next one's top.
  const QColor sky = dusk ? QColor(250, 226, 206) : QColor(248, 243, 229);
  const QColor pale = dusk ? QColor(253, 243, 233) : QColor(251, 248, 238);
  Paper(image, {sky, pale, pale, pale, sky});
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (dusk) {
    Sun(p, QPointF(width * 0.24, height * 0.14), 40, QColor(232, 96, 60, 230));
  } else {
    Sun(p, QPointF(width * 0.79, height * 0.14), 34, QColor(214, 72, 52, 215));
    Birds(p, QPointF(width * 0.62, height * 0.2), 4, QColor(70, 70, 70, 150));
  }
  // Far to near: pale and soft to dark and sharp, each rising out of mist,
  // all of them below the poem.
  const double h = height;
  QColor far = dusk ? QColor(170, 120, 140, 120) : QColor(150, 170, 180, 120);
  QColor mid = dusk ? QColor(120, 80, 110, 160) : QColor(105, 125, 140, 160);
  QColor nearInk = dusk ? QColor(70, 45, 70, 205) : QColor(55, 70, 82, 200);
  QColor nearest = dusk ? QColor(40, 28, 45, 225) : QColor(34, 42, 50, 215);
  Mountains(p, width, h * 0.73, h * 0.045, 0.6, far, h * 0.15);
  Mountains(p, width, h * 0.785, h * 0.045, 0.57, mid, h * 0.12);
  Mountains(p, width, h * 0.84, h * 0.04, 0.55, nearInk, h * 0.1);
  Mountains(p, width, h * 0.89, h * 0.035, 0.5, nearest, h * 0.08);
  // Mist across the foot of the picture, where the small controls sit.
  QLinearGradient mist(0, h * 0.86, 0, h);
  QColor fog = sky;
  fog.setAlpha(0);
  mist.setColorAt(0, fog);
  fog.setAlpha(235);
  mist.setColorAt(0.55, fog);
  fog.setAlpha(255);
  mist.setColorAt(1, fog);
  p.fillRect(QRectF(0, h * 0.86, width, h * 0.14), mist);
  p.end();
  Grain(image, 3);
  return image;
}

// Seigaiha, the overlapping waves: rows of concentric scallops, each row half
// a radius lower and half a scallop across, drawn top to bottom so every row
// overlaps the one above. One tile (2r x r) repeats seamlessly. The sea is
// kept pale: the poem is written over the whole pattern.
QImage Waves(int r) {
  QImage image(2 * r, r, QImage::Format_RGB32);
  const QColor sea(228, 239, 248);
  const QColor foam(247, 250, 252);
  image.fill(foam);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int row = -4; row <= 4; ++row) {
    const double cy = row * r / 2.0 + r;
    const double shift = (row % 2 == 0) ? 0 : r;
    for (double cx = -2 * r + shift; cx <= 4 * r; cx += 2 * r) {
      for (int ring = 0; ring < 5; ++ring) {
        const double rr = r * (1.0 - ring * 0.19);
        p.setBrush(ring % 2 ? foam : sea);
        p.drawEllipse(QPointF(cx, cy), rr, rr);
      }
    }
  }
  return image;
}

// How much of the bamboo shows at row y: all of it above and below the poem,
// a faint trace in the mist behind it.
double BambooShows(double y) {
  const double trace = 0.05;
  const double soft = 48;
  double inside = 1;
  if (y < kPoemTop) inside = std::clamp((y - (kPoemTop - soft)) / soft, 0.0, 1.0);
  if (y > kPoemBottom) inside = std::clamp(((kPoemBottom + soft) - y) / soft, 0.0, 1.0);
  const double smooth = inside * inside * (3 - 2 * inside);
  return 1 - (1 - trace) * smooth;
}

// Bamboo stems and leaves: a narrow picture the window repeats sideways. The
// stems fade into mist behind the poem.
QImage Bamboo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const QColor paper(243, 247, 237);
  Paper(image, {paper, paper});
  QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  QPainter p(&layer);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int stem = 0; stem < 4; ++stem) {
    const double x = width * (0.15 + 0.24 * stem) + Uniform(-8, 8);
    const double w = Uniform(7, 12);
    const QColor ink(60 + stem * 12, 100 + stem * 10, 70 + stem * 8, 140 + stem * 25);
    // Joints spread evenly over the height, so the stem runs on across the
    // tile's bottom edge into the next tile's top.
    const int joints = static_cast<int>(std::lround(height / Uniform(80, 100)));
    const double step = static_cast<double>(height) / joints;
    const double phase = Uniform(10, step - 10);  // no joint on the tile's edge
    for (int j = 0; j < joints; ++j) {
      const double y = phase + j * step;
      const QRectF segment(x - w / 2, y - step + 2, w, step - 4);
      Wrapped(p, layer.size(), [&] {
        p.setBrush(ink);
        p.drawRoundedRect(segment, 3, 3);
      });
      for (int leaf = 0; leaf < 2 && Uniform(0, 1) < 0.45; ++leaf) {
        const double dir = Uniform(0, 1) < 0.5 ? -1 : 1;
        QPainterPath blade;
        const QPointF root(x, y - step + 2);
        const QPointF tip = root + QPointF(dir * Uniform(40, 70), Uniform(10, 30));
        blade.moveTo(root);
        blade.quadTo(root + (tip - root) * 0.5 + QPointF(0, -9), tip);
        blade.quadTo(root + (tip - root) * 0.5 + QPointF(0, 5), root);
        Wrapped(p, layer.size(), [&] { p.fillPath(blade, ink); });
      }
    }
  }
  p.end();
  for (int y = 0; y < height; ++y) {
    const double shows = BambooShows(y);
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb c = row[x];
      auto scale = [shows](int v) { return static_cast<int>(std::lround(v * shows)); };
      row[x] = qRgba(scale(qRed(c)), scale(qGreen(c)), scale(qBlue(c)), scale(qAlpha(c)));
    }
  }
  QPainter(&image).drawImage(0, 0, layer);
  Grain(image, 2);
  return image;
}

// The picture as 256 colours chosen by median cut, each pixel mapped to its
// nearest with its error diffused to its neighbours (Floyd-Steinberg). An
// 8-bit palette PNG inflates to a third of the bytes of an RGB one and needs
// no unfiltering of colour channels, so the program decodes it several times
// faster; on rice paper the dithering reads as the paper's own grain.
QImage ToPalette(const QImage& picture) {
  using Colour = std::array<int, 3>;
  std::vector<Colour> pixels;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      pixels.push_back({qRed(c), qGreen(c), qBlue(c)});
    }
  struct Box {
    size_t begin, end;
  };
  auto range = [&pixels](const Box& b, int channel) {
    int lo = 255, hi = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      lo = std::min(lo, pixels[i][channel]);
      hi = std::max(hi, pixels[i][channel]);
    }
    return hi - lo;
  };
  std::vector<Box> boxes{{0, pixels.size()}};
  while (boxes.size() < 256) {
    // Split the box whose widest channel spread, weighted by its pixels, is largest.
    size_t pick = 0;
    double best = -1;
    int channel = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      for (int c = 0; c < 3; ++c) {
        const double score =
            range(boxes[b], c) * std::sqrt(static_cast<double>(boxes[b].end - boxes[b].begin));
        if (score > best) best = score, pick = b, channel = c;
      }
    }
    if (best <= 0) break;
    Box& box = boxes[pick];
    auto first = pixels.begin() + static_cast<std::ptrdiff_t>(box.begin);
    auto last = pixels.begin() + static_cast<std::ptrdiff_t>(box.end);
    auto middle = first + (last - first) / 2;
    std::nth_element(first, middle, last,
                     [channel](const Colour& a, const Colour& b) { return a[channel] < b[channel]; });
    const size_t split = static_cast<size_t>(middle - pixels.begin());
    boxes.push_back({split, box.end});
    boxes[pick].end = split;
  }
  QList<QRgb> palette;
  std::vector<Colour> entries;
  for (const Box& b : boxes) {
    double sum[3] = {0, 0, 0};
    for (size_t i = b.begin; i < b.end; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += pixels[i][c];
    const double n = static_cast<double>(b.end - b.begin);
    Colour mean;
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<int>(std::lround(sum[c] / n));
    entries.push_back(mean);
    palette.push_back(qRgb(mean[0], mean[1], mean[2]));
  }

  const int w = picture.width();
  QImage indexed(picture.size(), QImage::Format_Indexed8);
  indexed.setColorTable(palette);
  std::vector<std::array<double, 3>> error(static_cast<size_t>(w + 2) * 2, {0, 0, 0});
  for (int y = 0; y < picture.height(); ++y) {
    auto* here = &error[static_cast<size_t>(y % 2) * (w + 2) + 1];
    auto* below = &error[static_cast<size_t>((y + 1) % 2) * (w + 2) + 1];
    for (int x = -1; x <= w; ++x) below[x] = {0, 0, 0};
    uchar* row = indexed.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const QRgb c = picture.pixel(x, y);
      const double want[3] = {qRed(c) + here[x][0], qGreen(c) + here[x][1], qBlue(c) + here[x][2]};
      int nearest = 0;
      double closest = 1e18;
      for (size_t i = 0; i < entries.size(); ++i) {
        double d = 0;
        for (int k = 0; k < 3; ++k) d += (want[k] - entries[i][k]) * (want[k] - entries[i][k]);
        if (d < closest) closest = d, nearest = static_cast<int>(i);
      }
      row[x] = static_cast<uchar>(nearest);
      for (int k = 0; k < 3; ++k) {
        const double e = want[k] - entries[static_cast<size_t>(nearest)][k];
        here[x + 1][k] += e * 7 / 16;
        below[x - 1][k] += e * 3 / 16;
        below[x][k] += e * 5 / 16;
        below[x + 1][k] += e * 1 / 16;
      }
    }
  }
  return indexed;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QImage background = Landscape(600, 800, false);
  {
    QPainter p(&background);
    p.setRenderHint(QPainter::Antialiasing);
    VerticalTitle(p, QPointF(34, 30), QStringLiteral("藏头诗"), 38, QColor(40, 40, 40, 230));
    Seal(p, QRectF(42, 172, 30, 30), QStringLiteral("诗"));
  }
  bool ok = ToPalette(background).save("background.png", "PNG", 9);
  ok = Landscape(600, 800, true).save(QString::fromUtf8("背景/晚霞.jpg"), "JPG", 88) && ok;
  ok = Bamboo(300, 800).save(QString::fromUtf8("背景/竹影.jpg"), "JPG", 90) && ok;
  ok = Waves(56).save(QString::fromUtf8("背景/波纹.png"), "PNG", 9) && ok;
  return ok ? 0 : 1;
}
