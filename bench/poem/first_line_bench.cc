// Time from a poem worker's start to the first poem line appearing on
// 透明标签2, against a loopback poem service. The typing steps' sleeps are
// left out (they are a fixed 300 ms each by design), so what remains is
// reading the name, the request, cutting the page and the header test.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <optional>

#include "app/logic/poem_worker.h"
#include "app/services.h"
#include "testsupport/loopback_server.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using Clock = std::chrono::steady_clock;

// Just enough window for the worker; notes when 透明标签2 is first written.
class TimingServices : public WindowServices {
 public:
  Text LabelText(Label label) const override {
    std::lock_guard lock(mutex_);
    return labels_[static_cast<int>(label) - 1];
  }
  void SetLabelText(Label label, const Text& text) override {
    std::lock_guard lock(mutex_);
    labels_[static_cast<int>(label) - 1] = text;
    if (label == Label::k2 && !firstLine_) firstLine_ = Clock::now();
  }
  void SetLabelFont(Label, const FontSpec&) override {}
  Text EditText() const override { return "张三"_gbk; }
  bool IsTicked() const override { return false; }
  int AddComboItem(const Text&) override { return -1; }
  Text ComboItemText(int) const override { return {}; }
  int ComboSelection() const override { return -1; }
  void SetComboSelection(int) override {}
  void FocusCombo() override {}
  void SetBackgroundPicture(const Bytes&) override {}
  void ProcessEvents() override {}
  void Sleep(int) override {}
  void PlayMp3(int, const Text&) override {}
  void PauseMp3() override {}
  bool StartThread(std::function<void()>) override { return false; }

  void Reset(const Text& header) {
    std::lock_guard lock(mutex_);
    labels_ = {};
    labels_[0] = header;
    firstLine_.reset();
  }
  std::optional<Clock::time_point> FirstLine() const {
    std::lock_guard lock(mutex_);
    return firstLine_;
  }

 private:
  mutable std::mutex mutex_;
  std::array<Text, 5> labels_;
  std::optional<Clock::time_point> firstLine_;
};

std::string ServicePage() {
  std::string element;
  for (const char* line :
       {"张灯结彩映楼台，", "三五良宵月满怀。", "好风吹过千山外，", "运来春色入门来。"}) {
    element += std::string("<font color=red><b>") + line + "</b></font><br/>";
  }
  // About the size of a real page: the poem, its attribution and some markup.
  std::string page = "<html><head><meta charset=\"gbk\"><title>藏头诗</title></head><body><ul>";
  page += "<li><div class='commetcontentNew'>" + element + "</div></li>";
  for (int i = 0; i < 40; ++i) page += "<li>出处：佚名《无题》 第" + std::to_string(i) + "句</li>";
  page += "</ul></body></html>";
  return Utf8ToGbk(page).str();
}

void BM_WorkerStartToFirstPoemLine(benchmark::State& bench) {
  testing::LoopbackServer server;
  server.SetResponse(200, ServicePage());
  TimingServices services;
  ProgramState state(server.Host());
  state.SetCurrentHeader("姓名：张三"_gbk);

  for (auto _ : bench) {
    services.Reset(state.CurrentHeader());
    const auto ticket = state.NewTicket();
    const auto start = Clock::now();
    FetchAndShowPoem(services, state, ticket);
    const auto firstLine = services.FirstLine();
    if (!firstLine) {
      bench.SkipWithError("no poem line appeared");
      break;
    }
    bench.SetIterationTime(std::chrono::duration<double>(*firstLine - start).count());
  }
}
BENCHMARK(BM_WorkerStartToFirstPoemLine)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cangtou

BENCHMARK_MAIN();
