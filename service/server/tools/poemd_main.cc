// cangtou-poemd: the poem service as a standalone server.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "service/core/verse_index.h"
#include "service/server/embedded.h"
#include "service/server/query.h"

namespace {

using namespace cangtou::poemsvc;

constexpr std::uint16_t kDefaultPort = 8765;

constexpr std::string_view kUsage =
    "usage: cangtou-poemd [--listen ADDR] [--port N] [--index PATH] [--threads N]\n"
    "                     [--drain-seconds N]\n"
    "\n"
    "Serves acrostic poems made of classical verse over HTTP:\n"
    "  GET /fasong.php?w=NAME&num=5|7&type=1|2|3&yayuntype=1|2|3   the poem page (GBK)\n"
    "  GET /api/poem?name=NAME&num=..&type=..&rhyme=..             the poem as JSON\n"
    "  GET /                                                        a form\n"
    "  GET /healthz, /readyz, /metrics                              for operators\n"
    "\n"
    "  --listen ADDR   address to listen on (default 127.0.0.1)\n"
    "  --port N        port (default 8765; 0 lets the system pick)\n"
    "  --index PATH    verse index (default: verse.idx beside this program,\n"
    "                  or in ../share/cangtou/ when installed)\n"
    "  --threads N     server threads (default: one per processor, at most 8)\n"
    "  --drain-seconds N  on SIGTERM or SIGINT, how long requests in flight may\n"
    "                  take to finish before the service stops (default 5)\n"
    "  --help          this text\n"
    "\n"
    "Logs one line per request to standard error. On SIGINT or SIGTERM it stops\n"
    "accepting, answers what is in flight, and exits 0.\n";

// The request log: lines gather in a buffer that is written out every 100 ms
// or when it fills, which spares a system call per request under load.
class RequestLog {
 public:
  // Starting the flusher in the initializer works only because flusher_ is declared after every
  // member Run touches.
  RequestLog() : flusher_([this] { Run(); }) {}
  // Waking the flusher while it waits makes it run Flush once more before it sees stopping_, so
  // lines added earlier still reach standard error.
  ~RequestLog() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    flusher_.join();
  }

  // The timestamp is formatted before the lock is taken, keeping the critical section to the
  // append; each line becomes a UTC time to the second, a space, the text and a newline.
  void Add(std::string_view line) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    // strftime returns the length without the terminator, and the 21 characters of a stamp with a
    // four-digit year fit in 32.
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
    std::lock_guard lock(mutex_);
    buffer_.append(stamp, n).append(line) += '\n';
    // Past 32 KiB the caller writes the buffer out itself, under the lock, instead of waiting for
    // the next tick.
    if (buffer_.size() >= kFlushAt) Flush();
  }

  // Lets main write out pending lines at a point of its choosing rather than at the next 100 ms
  // tick.
  void FlushNow() {
    std::lock_guard lock(mutex_);
    Flush();
  }

 private:
  static constexpr std::size_t kFlushAt = 32 * 1024;

  // Holds the mutex except inside wait_for, so stopping_ can only change while the flusher waits.
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // Whether woken by notify or by the 100 ms timeout, the loop flushes.
      wake_.wait_for(lock, std::chrono::milliseconds(100));
      Flush();
    }
  }
  void Flush() {  // mutex_ held
    if (buffer_.empty()) return;
    std::fwrite(buffer_.data(), 1, buffer_.size(), stderr);
    buffer_.clear();
  }

  // Guards buffer_ and stopping_; Add, FlushNow and Run all go through it.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string buffer_;
  bool stopping_ = false;
  std::thread flusher_;  // last: starts once the rest is ready
};

// Each idle connection holds a descriptor; the soft limit is often 1024.
void RaiseDescriptorLimit() {
  rlimit r{};
  // Only raises the soft limit to the hard one; a failing getrlimit or setrlimit leaves the limit
  // as it was, without a message.
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

// Returns 2 so main can use it directly as the exit status for bad options or a failed start.
int Fail(const std::string& message) {
  std::fprintf(stderr, "cangtou-poemd: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts: every thread inherits the mask, so the
  // signals reach sigwait below and nowhere else.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Defaults that the option loop below may override.
  ServiceOptions options{.indexPath = DefaultIndexPath(), .port = kDefaultPort};
  const unsigned cores = std::thread::hardware_concurrency();
  // One thread per reported processor, capped at 8; hardware_concurrency reports 0 when unknown,
  // giving 1. With 12 processors this yields 8, with 4 it yields 4.
  options.threads = cores == 0 ? 1 : static_cast<int>(cores < 8 ? cores : 8);
  int drainSeconds = 5;
  // Declared before started, so the service, whose log callback refers to it, is destroyed first.
  RequestLog requestLog;
  options.log = [&requestLog](std::string_view line) { requestLog.Add(line); };

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    // Every option besides --help takes a value, so an option given as the last argument, such as
    // a trailing --port, fails here too.
    if (i + 1 >= argc || !(arg == "--listen" || arg == "--port" || arg == "--index" ||
                           arg == "--threads" || arg == "--drain-seconds")) {
      std::fputs(kUsage.data(), stderr);
      return Fail("unknown or incomplete option: " + std::string(arg));
    }
    // The pre-increment consumes the value, so the loop resumes at the next option.
    const std::string_view value = argv[++i];
    if (arg == "--listen") {
      options.address = value;
    } else if (arg == "--index") {
      options.indexPath = value;
    } else if (arg == "--port") {
      const auto port = ParseUnsigned(value);
      // Port 0 is accepted and lets the system choose; the banner reports the port actually bound.
      if (!port || *port > 65535) return Fail("--port takes 0 to 65535, not " + std::string(value));
      options.port = static_cast<std::uint16_t>(*port);
    } else if (arg == "--drain-seconds") {
      const auto seconds = ParseUnsigned(value);
      if (!seconds || *seconds > 3600) return Fail("--drain-seconds takes 0 to 3600");
      drainSeconds = static_cast<int>(*seconds);
    } else {
      const auto threads = ParseUnsigned(value);
      if (!threads || *threads < 1 || *threads > 64) return Fail("--threads takes 1 to 64");
      options.threads = static_cast<int>(*threads);
    }
  }

  // With SIGPIPE ignored, writing to a client that has hung up fails with an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  RaiseDescriptorLimit();

  // On failure service is null and error says why.
  auto started = StartPoemService(options);
  if (!started.service) return Fail(started.error);
  const VerseIndex& index = started.service->index();
  // Prints the service's port rather than options.port, which is 0 when the system picked.
  std::fprintf(
      stderr,
      "cangtou-poemd: serving http://%s:%u/ with %d thread(s); index %s (%s, %u + %u lines)\n",
      options.address.c_str(), started.service->port(), options.threads, options.indexPath.c_str(),
      std::string(index.corpusVersion()).c_str(), index.lineCount(5), index.lineCount(7));

  int signal = 0;
  // Blocks the main thread until SIGINT or SIGTERM arrives; the mask set at the top keeps those
  // signals from ending the process.
  sigwait(&stopSignals, &signal);
  const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
  std::fprintf(stderr, "cangtou-poemd: %s: draining (up to %d s)\n", name, drainSeconds);
  // Waits up to drainSeconds for requests in flight; false means some were still busy at the
  // deadline.
  const bool drained = started.service->Drain(std::chrono::seconds(drainSeconds));
  started.service->Stop();
  requestLog.FlushNow();  // the last requests before the closing line
  std::fprintf(stderr, "cangtou-poemd: stopped (%s)%s\n", name,
               drained ? "" : "; connections still busy after the drain time were cut");
  // Exits 0 whether or not the drain finished; the closing line tells the two apart.
  return 0;
}
