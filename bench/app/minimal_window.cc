// The yardstick for the program's start-up: the least a Qt 6 Widgets program
// does to show one window of the same size. With the argument "chinese" it
// also shows one push button captioned in Chinese, which costs the CJK font.
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.setFixedSize(600, 808);
  if (argc > 1 && std::strcmp(argv[1], "chinese") == 0) {
    auto* button = new QPushButton(QStringLiteral("生成"), &window);
    button->setGeometry(323, 168, 48, 32);
  }
  window.show();
  return QApplication::exec();
}
