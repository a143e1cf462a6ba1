/*
 * Builds and runs the program. The constructor creates the window and services, binds the controls
 * and menus to their handlers in the logic layer, and only then waits for the background that was
 * decoded in parallel. Work the first paint need not wait for (translations, settings, history)
 * runs once, from a queued slot, after that paint. Run shows the window and enters the event loop.
 * Closing the window and the loop ending both lead to EndAfterClose, which clears the current
 * header, flushes standard output and standard error, and ends the process without running
 * destructors.
 */
#include "app/qt/program.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <system_error>

#include "app/logic/background_chooser.h"
#include "app/logic/generate_command.h"
#include "app/logic/poem_menu.h"
#include "app/logic/poem_pages.h"
#include "app/logic/source_poem.h"
#include "app/logic/user_choices.h"
#include "app/logic/window_created.h"
#include "app/qt/conversions.h"
#include "app/qt/options_dialog.h"
#include "app/qt/translations.h"
#include "text/codec.h"
#include "text/fatal.h"

namespace cangtou {

// An unset variable and an empty one both give nullopt; otherwise the value is converted to the
// GBK text the rest of the program uses.
std::optional<Text> PoemHostFromEnvironment() {
  const char* value = std::getenv("CANGTOU_POEM_HOST");
  if (!value || !*value) return std::nullopt;
  return Utf8ToGbk(value);
}

// std::async with launch::async throws std::system_error when no thread can be started; the
// deferred fallback then does the decoding inside the later get().
std::future<QImage> StartDecodingBuiltInBackground() {
  try {
    return std::async(std::launch::async, BuiltInBackground);
  } catch (const std::system_error&) {
    // No thread to be had: decode when the window needs the picture.
    return std::async(std::launch::deferred, BuiltInBackground);
  }
}

// state_ is built from options_.poemServiceHost, which works only because options_ is declared
// before state_ in the class.
Program::Program(ProgramOptions options, std::future<QImage> background)
    : options_(std::move(options)), state_(options_.poemServiceHost) {
  // The built-in picture is decoded while the window is being built.
  if (!background.valid()) background = StartDecodingBuiltInBackground();
  try {
    // A missing primary screen goes through the same catch as a failed window construction, so
    // both end with the same fatal stop.
    if (!QGuiApplication::primaryScreen()) throw std::runtime_error("no screen");
    window_ = std::make_unique<MainWindow>();
    services_ = std::make_unique<QtWindowServices>(
        *window_, sound_,
        QtServicesOptions{.sleepMilliseconds = options_.stepMilliseconds,
                          .askSavePath = options_.askSavePath,
                          .print = options_.print});
  } catch (const std::exception&) {
    RuntimeErrorStop(0, "载入启动窗口失败"_gbk);
  }

  QObject::connect(window_->button(), &QPushButton::clicked, window_.get(),
                   [this] { OnGenerateClicked(*services_, state_); });
  // activated: each completed choice, also of the entry already selected;
  // a selection made by the program raises nothing.
  QObject::connect(window_->combo(), &QComboBox::activated, window_.get(),
                   [this] { OnBackgroundSelected(*services_, backgrounds_); });
  QObject::connect(window_.get(), &MainWindow::closed, window_.get(), [this] { EndAfterClose(); });
  BindPoemArea();
  // Queued, so AfterFirstPaint runs from the event loop after the paint event has finished, not
  // inside the painting.
  QObject::connect(
      window_.get(), &MainWindow::firstPainted, window_.get(), [this] { AfterFirstPaint(); },
      Qt::QueuedConnection);

  OnMainWindowCreated(*services_);
  // The picture is wanted only when the window is first drawn, after this:
  // waiting for it last lets its decoding overlap the building of the
  // window and the loading of its fonts.
  window_->SetBuiltInBackground(background.get());
}

void Program::BindPoemArea() {
  MainWindow& w = *window_;
  // Enablement is recomputed from the state each time the menu opens; printing is enabled exactly
  // when saving is.
  QObject::connect(&w, &MainWindow::aboutToShowPoemMenu, &w, [this] {
    const PoemMenuState menu = PoemMenuNow(state_);
    window_->copyAction()->setEnabled(menu.canCopy);
    window_->saveAction()->setEnabled(menu.canSave);
    window_->printAction()->setEnabled(menu.canSave);
    window_->creditsAction()->setEnabled(menu.canShowCredits);
    window_->pinyinAction()->setChecked(menu.pinyinShown);
    window_->muteAction()->setChecked(state_.CurrentSettings().muted);
  });
  for (QAction* a : {w.historyMenu()->menuAction(), w.muteAction(), w.optionsAction()})
    a->setVisible(true);
  // triggered, not toggled: the menu's own setChecked above is no choice.
  QObject::connect(w.muteAction(), &QAction::triggered, &w,
                   [this](bool on) { OnMuteToggled(*services_, state_, on); });
  // open() shows the dialog window-modal and returns at once; the chosen values reach the state
  // only through the callback.
  QObject::connect(w.optionsAction(), &QAction::triggered, &w, [this] {
    MakeOptionsDialog(window_.get(), state_.CurrentSettings().choices,
                      [this](const PoemChoices& chosen) { OnChoicesChosen(state_, chosen); })
        ->open();
  });
  // Rebuilt at each opening, so it lists the history as it is at that moment.
  QObject::connect(w.historyMenu(), &QMenu::aboutToShow, &w, [this] { FillHistoryMenu(); });
  QObject::connect(w.copyAction(), &QAction::triggered, &w,
                   [this] { OnCopyPoem(*services_, state_); });
  QObject::connect(w.saveAction(), &QAction::triggered, &w,
                   [this] { OnSavePicture(*services_, state_); });
  QObject::connect(w.printAction(), &QAction::triggered, &w,
                   [this] { OnPrintPicture(*services_, state_); });
  QObject::connect(w.creditsAction(), &QAction::triggered, &w,
                   [this] { OnShowCredits(*services_, state_); });
  QObject::connect(w.pinyinAction(), &QAction::toggled, &w,
                   [this](bool on) { OnShowPinyin(*services_, state_, on); });
  QObject::connect(&w, &MainWindow::poemAreaClicked, &w,
                   [this] { OnPoemAreaClicked(*services_, state_); });
  services_->SetSourceAsked([this](long long poem) { OnShowSourcePoem(*services_, state_, poem); });
  QObject::connect(&w, &MainWindow::pageTurnRequested, &w,
                   [this](int delta) { OnTurnPage(*services_, state_, delta); });
}

void Program::FillHistoryMenu() {
  QMenu* menu = window_->historyMenu();
  menu->clear();
  const std::shared_ptr<PoemHistory> history = state_.History();
  const std::vector<HistoryEntry> entries =
      history ? history->NewestFirst() : std::vector<HistoryEntry>{};
  // With no history object or no entries, a single disabled placeholder is the menu's only item.
  if (entries.empty()) menu->addAction(QStringLiteral("（还没有诗）"))->setEnabled(false);
  for (const HistoryEntry& entry : entries) {
    QMenu* item = menu->addMenu(ToQString(entry.poem.name) + QStringLiteral("　") +
                                QString::fromStdString(entry.time));
    // Each lambda captures its own copy of the poem, so it stays valid after entries is gone.
    const ShownPoem poem = entry.poem;
    QObject::connect(item->addAction(QStringLiteral("显示")), &QAction::triggered, menu,
                     [this, poem] { OnHistoryShow(*services_, state_, poem); });
    QObject::connect(item->addAction(QStringLiteral("复制")), &QAction::triggered, menu,
                     [this, poem] { OnHistoryCopy(*services_, poem); });
    QObject::connect(item->addAction(QStringLiteral("保存为图片…")), &QAction::triggered, menu,
                     [this, poem] { OnHistorySave(*services_, poem); });
  }
}

void Program::AfterFirstPaint() {
  // The flag limits the loading to the first firstPainted, however often that signal fires.
  if (afterFirstPaintDone_) return;
  afterFirstPaintDone_ = true;
  // Only a personal run reads the person's own folders and loads the translations.
  if (options_.personal) {
    LoadQtTranslations();
    LoadUserFiles(*services_, state_, UserConfigFolder(), UserDataFolder());
  } else {
    LoadUserFiles(*services_, state_, options_.configFolder, options_.dataFolder);
  }
}

void Program::ExitCleanUp() { state_.SetCurrentHeader({}); }

// exec returns when the loop ends; EndAfterClose then ends the process, which is why Run never
// returns.
void Program::Run() {
  window_->CentreOnPrimaryScreen();
  window_->show();
  QApplication::exec();
  // The loop can also end without the window closing (the session ends).
  EndAfterClose();
}

// The flushes are needed because std::_Exit ends the process without flushing stdio buffers,
// running destructors or calling atexit handlers.
void Program::EndAfterClose() {
  ExitCleanUp();
  std::fflush(stdout);
  std::fflush(stderr);
  // Workers may be typing into the labels or waiting for the poem service:
  // end now, before any static or widget is destroyed under them.
  std::_Exit(0);
}

}  // namespace cangtou
