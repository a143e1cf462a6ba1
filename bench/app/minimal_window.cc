// The yardsticks for the program's start-up: the least a Qt 6 Widgets program
// does to show one window of the same size. With the argument "chinese" it
// also shows one push button captioned in Chinese, which costs the CJK font;
// with "labels", the honest floor of any Chinese window like ours: five
// labels where the program has its own, each showing one line of Chinese in
// the font the program asks for its labels.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace {

void AddLabels(QWidget& window) {
  const char* lines[] = {"姓名：李白", "床前明月光，", "疑是地上霜。", "举头望明月，",
                         "低头思故乡。"};
  for (int i = 0; i < 5; ++i) {
    auto* label = new QLabel(QString::fromUtf8(lines[i]), &window);
    label->setGeometry(8, 232 + 52 * i, 580, 64);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setFamilies({QStringLiteral("Hanzi-Pinyin-Font"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(static_cast<int>(std::lround(26 * label->logicalDpiY() / 72.0)));
    label->setFont(font);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.setFixedSize(600, 808);
  if (argc > 1 && std::strcmp(argv[1], "chinese") == 0) {
    auto* button = new QPushButton(QStringLiteral("生成"), &window);
    button->setGeometry(323, 168, 48, 32);
  }
  if (argc > 1 && std::strcmp(argv[1], "labels") == 0) AddLabels(window);
  window.show();
  return QApplication::exec();
}
