// cangtou-poemd and cangtou-cli as a user runs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

#include "service/server/http_server.h"
#include "service/server/routes.h"
#include "service/server/tests/fake_composer.h"
#include "service/server/tests/http_client.h"
#include "service/server/tests/page_cut.h"

namespace cangtou::poemsvc {
namespace {

using namespace std::chrono_literals;

// A program running with its standard error on a pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    err_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
  }

  // Standard error read until it matches pattern or timeout passes.
  std::string ReadUntil(const std::regex& pattern, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::regex_search(stderr_, pattern)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{err_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = read(err_, buf, sizeof buf);
      if (n <= 0) break;
      stderr_.append(buf, static_cast<std::size_t>(n));
    }
    return stderr_;
  }

  // Standard error up to its end (the program has ended or ends within timeout).
  std::string ReadAll(std::chrono::milliseconds timeout) {
    static const std::regex never("[^\\s\\S]");  // matches nothing
    return ReadUntil(never, timeout);
  }

  // The exit code once it ends, -1 if it was killed or does not end in time.
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  void Signal(int sig) { kill(pid_, sig); }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string stderr_;
};

struct CliRun {
  int exit;
  std::string out;  // standard output and error together
};

CliRun RunCli(const std::string& args) {
  const std::string command = std::string(CLI) + " " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  CliRun run{-1, {}};
  if (!p) return run;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  const int status = pclose(p);
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Poemd, ServesLogsAndStopsCleanlyOnEachSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    Child poemd({POEMD, "--port", "0", "--index", FIXTURE_INDEX, "--threads", "2"});
    const std::string banner = poemd.ReadUntil(std::regex("serving http://127.0.0.1:\\d+/"), 10s);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("127\\.0\\.0\\.1:(\\d+)/"))) << banner;
    const auto port = static_cast<std::uint16_t>(std::stoi(m[1]));

    testing::RawClient c(port);
    ASSERT_TRUE(
        c.Send(testing::Request("GET", "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3")));
    const auto r = c.Read(5s);
    ASSERT_TRUE(r);
    EXPECT_EQ(testing::CutLinesUtf8(r->body).size(), 4u);
    EXPECT_NE(poemd.ReadUntil(std::regex("\"GET /fasong.php[^\"]*\" 200 "), 5s).find("200"),
              std::string::npos);

    poemd.Signal(sig);
    EXPECT_EQ(poemd.Wait(5s), 0);
    EXPECT_TRUE(c.WaitClosed(1s));
  }
}

// SIGTERM while a request is arriving: the request is still answered, then
// the service exits 0.
TEST(Poemd, AnswersTheRequestInFlightWhenTerminated) {
  Child poemd({POEMD, "--port", "0", "--index", FIXTURE_INDEX, "--threads", "1"});
  const std::string banner = poemd.ReadUntil(std::regex("serving http://127.0.0.1:\\d+/"), 10s);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(banner, m, std::regex("127\\.0\\.0\\.1:(\\d+)/"))) << banner;
  testing::RawClient c(static_cast<std::uint16_t>(std::stoi(m[1])));
  const std::string request =
      testing::Request("GET", "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3");
  // A first answer proves the connection accepted; the half sent next is
  // in the service's socket once its kernel has acknowledged it (send
  // returning does not promise that, even on loopback).
  ASSERT_TRUE(c.Send(request));
  ASSERT_TRUE(c.Read(10s));
  const std::size_t half = request.size() / 2;
  ASSERT_TRUE(c.Send(request.substr(0, half)));
  ASSERT_TRUE(c.WaitDelivered(10s));
  poemd.Signal(SIGTERM);
  ASSERT_NE(poemd.ReadUntil(std::regex("draining"), 10s).find("draining"), std::string::npos);
  ASSERT_TRUE(c.Send(request.substr(half)));
  const auto r = c.Read(10s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(testing::CutLinesUtf8(r->body).size(), 4u);
  // The log says "draining" just before the service begins to: on a loaded
  // machine the request may complete first and be answered keep-alive, the
  // idle connection closed by the drain right after. Either way the answer
  // came and the connection ends.
  const auto connection = r->headers.find("connection");
  if (connection != r->headers.end()) {
    EXPECT_EQ(connection->second, "close");
  }
  EXPECT_TRUE(c.WaitClosed(10s));
  EXPECT_EQ(poemd.Wait(10s), 0);
}

TEST(Poemd, SaysWhatIsWrongInsteadOfStarting) {
  const struct {
    std::vector<std::string> args;
    int exit;
    const char* says;
  } rows[] = {
      {{POEMD, "--help"}, 0, ""},
      {{POEMD, "--index", "/nonexistent/verse.idx"}, 2, "verse index /nonexistent/verse.idx"},
      {{POEMD, "--port", "70000"}, 2, "--port"},
      {{POEMD, "--bogus", "1"}, 2, "unknown"},
      {{POEMD, "--index", FIXTURE_INDEX, "--listen", "nowhere", "--port", "0"}, 2, "nowhere"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    Child poemd(row.args);
    EXPECT_EQ(poemd.Wait(5s), row.exit);
    EXPECT_NE(poemd.ReadAll(1s).find(row.says), std::string::npos);
  }
}

// Each poem line has its row in the credits, in order: with its credit, or
// indented under the heading of its run; and some row names a title.
void ExpectEveryLineCredited(const std::vector<std::string>& poem,
                             const std::vector<std::string>& credits) {
  std::size_t row = 0;
  bool titled = false;
  for (const std::string& shown : poem) {
    const std::string bare = shown.substr(0, shown.size() - std::string("，").size());
    while (row < credits.size() && !credits[row].starts_with("  " + bare + "　") &&
           credits[row] != "    " + bare && !credits[row].starts_with("    " + bare + "　")) {
      titled |= credits[row].find("《") != std::string::npos;  // a run's heading
      ++row;
    }
    ASSERT_LT(row, credits.size()) << "no credit for " << bare;
    titled |= credits[row].find("《") != std::string::npos;
    ++row;
  }
  EXPECT_TRUE(titled);
}

TEST(Cli, PrintsThePoemWithItsCredits) {
  const CliRun run = RunCli("张三 --seed 3 --index " FIXTURE_INDEX);
  EXPECT_EQ(run.exit, 0) << run.out;
  std::istringstream in(run.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 9u) << run.out;
  EXPECT_TRUE(lines[0].starts_with("张") && lines[0].ends_with("，")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("三") && lines[1].ends_with("。")) << lines[1];
  EXPECT_EQ(lines[4], "");
  ExpectEveryLineCredited({lines.begin(), lines.begin() + 4}, {lines.begin() + 5, lines.end()});
  // The same seed, the same poem.
  EXPECT_EQ(RunCli("张三 --seed 3 --index " FIXTURE_INDEX).out, run.out);
}

TEST(Cli, JsonFollowsTheOptions) {
  const CliRun run = RunCli("--json 李 --num 5 --type tail --rhyme even --index " FIXTURE_INDEX);
  ASSERT_EQ(run.exit, 0) << run.out;
  std::istringstream in(run.out);
  boost::property_tree::ptree tree;
  ASSERT_NO_THROW(boost::property_tree::read_json(in, tree)) << run.out;
  EXPECT_EQ(tree.get<int>("num"), 5);
  EXPECT_EQ(tree.get<std::string>("type"), "tail");
  EXPECT_EQ(tree.get<std::string>("rhyme"), "even");
  const auto& first = tree.get_child("lines").begin()->second;
  EXPECT_EQ(first.get<int>("highlight"), 4);
  EXPECT_NO_THROW(tree.get_child("runs"));  // the JSON of /api/poem, runs and all
}

TEST(Cli, RefusesWhatItCannotDo) {
  const struct {
    const char* args;
    const char* says;
  } rows[] = {
      {"", "no name"},
      {"'Li Na' --index " FIXTURE_INDEX, "请输入中文名字。"},
      {"一二三四五六七八九十一二三四五六七 --index " FIXTURE_INDEX, "名字请不超过十六个字。"},
      {"张 --num 6", "--num"},
      {"张 --type side", "--type"},
      {"张 --index /nonexistent.idx", "verse index"},
      {"张 --host 127.0.0.1:1 --num 5", "--host"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const CliRun run = RunCli(row.args);
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.out.find(row.says), std::string::npos) << run.out;
  }
}

#ifdef CANGTOU_CLI_WITH_POEM
// --host goes through the program's own request and page cutting.
TEST(Cli, AsksAServiceTheWayTheProgramDoes) {
  Child poemd({POEMD, "--port", "0", "--index", FIXTURE_INDEX});
  const std::string banner = poemd.ReadUntil(std::regex("serving http://127.0.0.1:\\d+/"), 10s);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(banner, m, std::regex("127\\.0\\.0\\.1:(\\d+)/"))) << banner;
  const std::string host = "127.0.0.1:" + std::string(m[1]);

  const CliRun poem = RunCli("张三 --host " + host);
  EXPECT_EQ(poem.exit, 0) << poem.out;
  std::istringstream in(poem.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 9u) << poem.out;
  EXPECT_TRUE(lines[0].starts_with("张") && lines[0].ends_with("，")) << lines[0];
  EXPECT_TRUE(lines[3].ends_with("。")) << lines[3];
  // Each line's credit, read off the page the way the program reads it.
  EXPECT_EQ(lines[4], "");
  ExpectEveryLineCredited({lines.begin(), lines.begin() + 4}, {lines.begin() + 5, lines.end()});

  const CliRun noHan = RunCli("'Li Na' --host " + host);
  EXPECT_EQ(noHan.exit, 0);
  EXPECT_EQ(noHan.out, "请输入中文名字。\n");
  EXPECT_EQ(RunCli("张 --host 127.0.0.1:1").exit, 2);
}

// A service's poem whose lines 2-4 are one run: the cli reads the runs off
// the page as the program does and credits the run once.
Poem PoemWithARun(const PoemRequest& request) {
  Poem poem = testing::FakePoem(request);
  for (std::size_t i = 1; i < 4; ++i) {
    poem.lines[i].poem = 812;
    poem.lines[i].run = 0;
  }
  poem.runs = {{.first = 1,
                .count = 3,
                .from = 5,
                .poem = 812,
                .author = "王维",
                .dynasty = "唐",
                .title = "山居秋暝"}};
  return poem;
}

TEST(Cli, ShowsARunFromAServiceOnce) {
  std::string error;
  auto server = HttpServer::Start(
      {}, [](std::string_view m, std::string_view t) { return Respond(m, t, PoemWithARun); },
      &error);
  ASSERT_TRUE(server) << error;
  const std::string host = "127.0.0.1:" + std::to_string(server->port());

  const CliRun poem = RunCli("张三 --host " + host);
  EXPECT_EQ(poem.exit, 0) << poem.out;
  EXPECT_NE(poem.out.find("\n\n  张风明月照江山　李白〔唐〕《测试之1》\n"
                          "  二至四句：王维〔唐〕《山居秋暝》\n"
                          "    三风明月照江山\n"
                          "    春风明月照江山　（据原句改写）\n"
                          "    春风明月照江山\n"),
            std::string::npos)
      << poem.out;

  const CliRun json = RunCli("张三 --json --host " + host);
  ASSERT_EQ(json.exit, 0) << json.out;
  std::istringstream in(json.out);
  boost::property_tree::ptree tree;
  ASSERT_NO_THROW(boost::property_tree::read_json(in, tree)) << json.out;
  const auto& runs = tree.get_child("runs");
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs.begin()->second;
  std::vector<int> ends;
  for (const auto& [key, end] : run.get_child("lines")) ends.push_back(end.get_value<int>());
  EXPECT_EQ(ends, (std::vector<int>{2, 4}));
  EXPECT_EQ(run.get<std::string>("label"), "二至四句");
  EXPECT_EQ(run.get<std::string>("credit"), "王维〔唐〕《山居秋暝》");
  server->Stop();
}
#endif

}  // namespace
}  // namespace cangtou::poemsvc
