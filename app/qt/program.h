// Start-up and shutdown of the program: the window with its handlers bound,
// the services, the program-wide state. main() runs it; the end-to-end tests
// drive the same object.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/logic/background_chooser.h"
#include "app/logic/program_state.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_window_services.h"
#include "app/qt/sound_player.h"

namespace cangtou {

struct ProgramOptions {
  Text poemServiceHost;                 // a bare host or "host:port"
  std::optional<int> stepMilliseconds;  // every sleep this long instead (tests)
  // Asked instead of the file dialog where to save a picture (tests).
  std::function<QString(const QString& suggestedPath)> askSavePath;
  // Called instead of the print dialog with the page to print (tests).
  std::function<bool(const QImage& page)> print;
  // The person's own run: Qt's Chinese words, the settings and the history
  // in their folders (the program); off, nothing is read or written there (tests).
  bool personal = false;
  // Where settings and history are kept when not personal ("": this run only).
  std::string configFolder, dataFolder;
};

// The poem service named by the environment variable CANGTOU_POEM_HOST, or
// nullopt when it is not set (or empty).
std::optional<Text> PoemHostFromEnvironment();

// Decodes the built-in background on a thread of its own; needs no QApplication.
std::future<QImage> StartDecodingBuiltInBackground();

class Program {
 public:
  // Start-up after the window system is up (a QApplication exists): creates
  // MainWindow with its controls, binds 按钮1 and 组合框1 to their handlers and
  // runs OnMainWindowCreated. A window that cannot be created ends the
  // process with the fatal stop "载入启动窗口失败". background: the built-in
  // picture being decoded (StartDecodingBuiltInBackground, started before the
  // QApplication to overlap its start); when not given, decoded here.
  explicit Program(ProgramOptions options, std::future<QImage> background = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  MainWindow& window() { return *window_; }
  QtWindowServices& services() { return *services_; }
  ProgramState& state() { return state_; }
  SoundPlayer& sound() { return sound_; }

  // Releases CurrentHeader. The state itself stays: workers may still read it.
  void ExitCleanUp();

  // Shows the window centred on the primary screen and runs the event loop.
  // Closing the window (also from inside a handler that is processing
  // events) runs the exit clean-up and ends the process at once with code 0:
  // running workers and the sound end with it, and no destructor runs under
  // their feet. Never returns.
  [[noreturn]] void Run();

  // What closing the window does; tests watch for the exit code.
  [[noreturn]] void EndAfterClose();

 private:
  // The poem area's context menu and click, bound to their handlers.
  void BindPoemArea();
  // 历史's entries, each with 显示, 复制 and 保存为图片….
  void FillHistoryMenu();
  // What the first paint need not wait for: translations, settings, history.
  void AfterFirstPaint();

  const ProgramOptions options_;
  SoundPlayer sound_;
  ProgramState state_;
  BackgroundLoader backgrounds_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QtWindowServices> services_;
  bool afterFirstPaintDone_ = false;
};

}  // namespace cangtou
