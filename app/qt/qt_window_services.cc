#include "app/qt/qt_window_services.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/qt/credits_dialog.h"
#include "app/qt/poem_picture.h"
#include "app/qt/print_picture.h"
#include "text/codec.h"

namespace cangtou {
namespace {

int Index(Label label) { return static_cast<int>(label) - 1; }

// Labels draw on one line: line breaks a page may carry show as spaces.
QString SingleLine(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

}  // namespace

QtWindowServices::QtWindowServices(MainWindow& window, SoundPlayer& sound,
                                   QtServicesOptions options)
    : window_(window), sound_(sound), options_(options) {
  // The copies follow the widgets as the user changes them; the signals are
  // emitted on the user-interface thread.
  edit_ = FromQString(window_.edit()->text());
  ticked_ = window_.check()->isChecked();
  for (int i = 0; i < window_.combo()->count(); ++i)
    items_.push_back(FromQString(window_.combo()->itemText(i)));
  selection_ = window_.combo()->currentIndex();
  QObject::connect(window_.edit(), &QLineEdit::textChanged, &window_, [this](const QString& text) {
    Text gbk = FromQString(text);
    std::lock_guard lock(mutex_);
    edit_ = std::move(gbk);
  });
  QObject::connect(window_.check(), &QCheckBox::toggled, &window_, [this](bool on) {
    std::lock_guard lock(mutex_);
    ticked_ = on;
  });
  QObject::connect(window_.combo(), &QComboBox::currentIndexChanged, &window_, [this](int index) {
    std::lock_guard lock(mutex_);
    selection_ = index;
  });
}

bool QtWindowServices::OnUiThread() const { return QThread::currentThread() == window_.thread(); }

void QtWindowServices::OnUi(std::function<void()> apply) {
  if (OnUiThread()) {
    apply();
  } else {
    QMetaObject::invokeMethod(&window_, std::move(apply), Qt::QueuedConnection);
  }
}

Text QtWindowServices::LabelText(Label label) const {
  std::lock_guard lock(mutex_);
  return labels_[Index(label)];
}

void QtWindowServices::SetLabelText(Label label, const Text& text) {
  {
    std::lock_guard lock(mutex_);
    labels_[Index(label)] = text;
  }
  // The queued call shows whatever is stored when it runs, so a late update
  // from a worker can never put back an older text.
  OnUi([this, index = Index(label)] { ShowLabel(index); });
}

void QtWindowServices::ShowLabel(int index) {
  Text text;
  {
    std::lock_guard lock(mutex_);
    text = labels_[index];
  }
  QLabel* widget = window_.label(static_cast<Label>(index + 1));
  widget->setText(SingleLine(ToQString(text)));
}

void QtWindowServices::SetLabelFont(Label label, const FontSpec& asked) {
  OnUi([this, label, asked] {
    QLabel* widget = window_.label(label);
    QFont font = widget->font();
    // The named face first; where it is missing fontconfig substitutes, and
    // a CJK face is named next so Chinese never falls back to boxes.
    font.setFamilies({ToQString(asked.face), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    // Points to a character height in pixels at the screen's vertical
    // resolution, to the nearest pixel: 26 pt is 35 pixels at 96 dpi.
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(asked.points * widget->logicalDpiY() / 72.0))));
    font.setWeight(asked.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(asked.italic);
    font.setUnderline(asked.underline);
    font.setStrikeOut(asked.strikeOut);
    widget->setFont(font);
  });
}

Text QtWindowServices::EditText() const {
  std::lock_guard lock(mutex_);
  return edit_;
}

bool QtWindowServices::IsTicked() const {
  std::lock_guard lock(mutex_);
  return ticked_;
}

int QtWindowServices::AddComboItem(const Text& item) {
  int index;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(item);
    index = static_cast<int>(items_.size()) - 1;
  }
  OnUi([this, item] { window_.combo()->addItem(ToQString(item)); });
  return index;
}

Text QtWindowServices::ComboItemText(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  return items_[static_cast<std::size_t>(index)];
}

int QtWindowServices::ComboSelection() const {
  std::lock_guard lock(mutex_);
  return selection_;
}

void QtWindowServices::SetComboSelection(int index) {
  int clamped;
  {
    std::lock_guard lock(mutex_);
    clamped = std::clamp(index, -1, static_cast<int>(items_.size()) - 1);
    selection_ = clamped;
  }
  // currentIndexChanged only; the chooser listens to activated, which a
  // selection made by the program does not raise.
  OnUi([this, clamped] { window_.combo()->setCurrentIndex(clamped); });
}

void QtWindowServices::FocusCombo() {
  OnUi([this] { window_.combo()->setFocus(Qt::OtherFocusReason); });
}

void QtWindowServices::SetBackgroundPicture(const Bytes& picture) {
  // Decoding needs no widget, so it happens on the calling thread (the
  // chooser's loader runs on a worker).
  QImage image = DecodeToImage(picture);
  // Tiles start at the top left corner and the window cannot grow, so of a
  // picture larger than the window only the window's size ever shows: the
  // window keeps that much, not a photograph's hundreds of megabytes.
  if (image.width() > kWindowOuterWidth || image.height() > kWindowOuterHeight) {
    image = image.copy(0, 0, std::min(image.width(), kWindowOuterWidth),
                       std::min(image.height(), kWindowOuterHeight));
  }
  OnUi([this, image = std::move(image)] { window_.SetBackground(image); });
}

void QtWindowServices::ShowBuiltInBackground() {
  OnUi([this] { window_.SetBackground(window_.builtInBackground()); });
}

void QtWindowServices::ProcessEvents() {
  if (OnUiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtWindowServices::Sleep(int milliseconds) {
  const int wait = std::max(0, options_.sleepMilliseconds.value_or(milliseconds));
  std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}

void QtWindowServices::PlayMp3(int count, const Text& path) {
  sound_.Play(count, GbkToUtf8String(path));
}

void QtWindowServices::PauseMp3() { sound_.Pause(); }

bool QtWindowServices::StartThread(std::function<void()> body) {
  ++running_;
  try {
    std::thread([this, body = std::move(body)] {
      body();
      --running_;
    }).detach();
    return true;
  } catch (const std::system_error&) {
    --running_;
    return false;
  }
}

}  // namespace cangtou

namespace cangtou {

void QtWindowServices::SetLabelNote(Label label, const LabelNote& note) {
  OnUi([this, label, note] {
    PoemLabel* widget = window_.label(label);
    // An empty name lets assistive tools read the label's own text.
    widget->setAccessibleName(SingleLine(ToQString(note.whole)));
    widget->setToolTip(ToQString(note.credit));
    QStringList readings;
    for (const Text& reading : note.readings) readings << ToQString(reading);
    widget->SetReadings(readings);
  });
}

void QtWindowServices::SetClipboardText(const Text& text) {
  OnUi([text] { QGuiApplication::clipboard()->setText(ToQString(text)); });
}

Text QtWindowServices::AskSavePicturePath(const Text& suggestedName) {
  if (!OnUiThread()) return {};
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString suggested = QDir(folder).filePath(ToQString(suggestedName));
  const QString chosen = options_.askSavePath ? options_.askSavePath(suggested)
                                              : QFileDialog::getSaveFileName(
                                                    &window_, QStringLiteral("保存为图片"),
                                                    suggested, QStringLiteral("PNG 图片 (*.png)"));
  return FromQString(chosen);
}

QImage QtWindowServices::WindowPicture() const {
  QImage picture(window_.size() * 2, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(2);
  picture.fill(Qt::transparent);
  window_.render(&picture);
  return picture;
}

QImage QtWindowServices::PoemPictureImage(const PoemPicture& picture) const {
  return PaintPoemPicture(picture, window_.background(), window_.label(Label::k2)->font(),
                          !window_.ShowsBuiltInBackground());
}

bool QtWindowServices::SavePoemPicture(const Text& path, const PoemPicture& picture) {
  if (!OnUiThread()) return false;
  return PoemPictureImage(picture).save(ToQString(path), "PNG");
}

bool QtWindowServices::PrintPoemPicture(const PoemPicture& picture) {
  if (!OnUiThread()) return false;
  const QImage page = PoemPictureImage(picture);
  if (options_.print) return options_.print(page);
  return PrintPicture(&window_, page);
}

void QtWindowServices::ShowSourcePoem(long long /*number*/, const Text& text) {
  OnUi([this, text] {
    if (credits_) ShowSourceText(credits_, ToQString(text));
  });
}

void QtWindowServices::ShowMessage(const Text& text) {
  OnUi([this, text] {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("藏头诗"), ToQString(text),
                                QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("消息"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();  // the window keeps answering under it
  });
}

void QtWindowServices::SetPageCue(const Text& cue) {
  OnUi([this, cue] { window_.SetPageCue(ToQString(cue)); });
}

void QtWindowServices::ShowCredits(const std::vector<CreditRow>& rows) {
  OnUi([this, rows] {
    if (credits_) credits_->close();
    credits_ = MakeCreditsDialog(&window_, rows, sourceAsked_);
    credits_->show();
  });
}

}  // namespace cangtou
