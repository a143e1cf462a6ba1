/*
 * Starts the embedded poem service on a fixture index and talks raw HTTP to it over loopback. One
 * test checks that the program's own request gets a four-line poem headed by the characters of 张三.
 * Another checks that the source routes answer with the expected status and content type and are
 * counted per route in /metrics. Further tests show that Stop can be called twice and that a new
 * service starts after the old one is destroyed. The last ones show that a missing or damaged
 * index, or an unusable address, gives an error message instead of a service. Each test starts its
 * own service and reads the port from it.
 */
#include "service/server/embedded.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "poem/poem_notes.h"
#include "service/core/tests/test_util.h"
#include "service/core/verse_index.h"
#include "service/server/tests/fixture_poems.h"
#include "service/server/tests/http_client.h"
#include "service/server/tests/page_cut.h"

namespace cangtou::poemsvc {
namespace {

using namespace std::chrono_literals;
using testing::RawClient;
using testing::Request;

// The name arrives in %u escapes followed by a %20 space, which HanOnly drops, so the name is two
// characters long.
const std::string kProgramTarget = "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3";

std::vector<std::string> AskForZhangSan(std::uint16_t port) {
  RawClient c(port);
  EXPECT_TRUE(c.Send(Request("GET", kProgramTarget)));
  const auto r = c.Read(5s);
  // With no response the list is empty, and the caller's size assertion then reports the failure.
  if (!r) return {};
  EXPECT_EQ(r->status, 200);
  return testing::CutLinesUtf8(r->body);
}

// Each cut line: seven characters and its mark, three bytes apiece in UTF-8.
void ExpectAQuatrainOnZhangSan(const std::vector<std::string>& lines) {
  ASSERT_EQ(lines.size(), 4u);
  // The head is accepted in either its simplified or its traditional form.
  EXPECT_TRUE(lines[0].starts_with("张") || lines[0].starts_with("張")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("三")) << lines[1];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // Seven characters plus the mark make 8, at three bytes each, so 24 bytes.
    EXPECT_EQ(lines[i].size(), 8u * 3);
    // Lines at i 0 and 2 end in a comma, lines at i 1 and 3 in a full stop.
    EXPECT_TRUE(lines[i].ends_with(i % 2 == 0 ? "，" : "。"));
  }
}

TEST(EmbeddedService, ServesTheProgramsRequestFromTheIndex) {
  auto started = StartEmbeddedService(FIXTURE_INDEX);
  ASSERT_TRUE(started.service) << started.error;
  EXPECT_GT(started.service->port(), 0);
  EXPECT_GT(started.service->index().lineCount(7), 0u);
  ExpectAQuatrainOnZhangSan(AskForZhangSan(started.service->port()));
}

// The program's 全诗 asks the service it got the poem from for the whole
// source poem; /metrics counts the route apart.
TEST(EmbeddedService, ServesTheWholeSourcePoem) {
  auto started = StartEmbeddedService(FIXTURE_INDEX);
  ASSERT_TRUE(started.service) << started.error;
  const auto poem = testing::PoemCredited(started.service->index(), "黄滔", "灵均");
  ASSERT_TRUE(poem);
  // poemCount() + 1 is past the last 1-based poem number, so that row expects 404; "x" is no
  // number, hence 400.
  const struct {
    std::string target;
    int status;
    const char* contentType;
  } rows[] = {
      {"/source?poem=" + std::to_string(*poem), 200, "text/html; charset=GBK"},
      {"/api/source?poem=" + std::to_string(*poem), 200, "application/json; charset=utf-8"},
      {"/api/source?poem=x", 400, "application/json; charset=utf-8"},
      {"/source?poem=" + std::to_string(started.service->index().poemCount() + 1), 404,
       "text/html; charset=GBK"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    RawClient c(started.service->port());
    ASSERT_TRUE(c.Send(Request("GET", row.target)));
    const auto r = c.Read(5s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    EXPECT_EQ(r->headers.at("content-type"), row.contentType);
  }
  RawClient c(started.service->port());
  ASSERT_TRUE(c.Send(Request("GET", "/source?poem=" + std::to_string(*poem))));
  const auto page = c.Read(5s);
  ASSERT_TRUE(page);
  // Parsing the page back checks that the fixture poem arrives whole, with its four lines.
  EXPECT_EQ(ReadSourcePoem(Text(page->body)).lines.size(), 4u);
  ASSERT_TRUE(c.Send(Request("GET", "/metrics")));
  const auto metrics = c.Read(5s);
  ASSERT_TRUE(metrics);
  // /source for this poem got 200 twice, once in the table and once just above, so its counter
  // reads 2; the one bad /api/source request gives 1.
  EXPECT_NE(metrics->body.find("route=\"/source\",status=\"200\"} 2\n"), std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find("route=\"/api/source\",status=\"400\"} 1\n"), std::string::npos);
}

TEST(EmbeddedService, StopsOnDestructionAndCanStartAgain) {
  std::uint16_t port;
  {
    auto started = StartEmbeddedService(FIXTURE_INDEX);
    ASSERT_TRUE(started.service) << started.error;
    port = started.service->port();
    started.service->Stop();
    started.service->Stop();  // twice is harmless
  }
  // Once the scope ends the service is destroyed, so a new connection to its old port must fail.
  EXPECT_FALSE(RawClient(port).connected());
  // Starting again afterwards shows a new service can start once the old one is gone.
  auto again = StartEmbeddedService(FIXTURE_INDEX);
  ASSERT_TRUE(again.service) << again.error;
}

TEST(EmbeddedService, AMissingOrDamagedIndexIsAnErrorNotACrash) {
  const auto dir = std::filesystem::temp_directory_path() / "poemserver_embedded_test";
  std::filesystem::create_directories(dir);
  const auto damaged = dir / "damaged.idx";
  // Plain text in the file makes a damaged index; a missing file and an empty path are the other
  // two cases.
  std::ofstream(damaged) << "this is not a verse index";
  for (const std::string& path :
       {(dir / "missing.idx").string(), damaged.string(), std::string()}) {
    SCOPED_TRACE(path);
    const auto started = StartEmbeddedService(path);
    EXPECT_FALSE(started.service);
    // Whatever the cause, the error must mention the verse index.
    EXPECT_NE(started.error.find("verse index"), std::string::npos) << started.error;
  }
  std::filesystem::remove_all(dir);
}

TEST(PoemService, ReportsAnAddressItCannotUse) {
  // 300 is not a valid IPv4 octet, so the service cannot use the address and must say why.
  const auto started = StartPoemService({.indexPath = FIXTURE_INDEX, .address = "300.1.1.1"});
  EXPECT_FALSE(started.service);
  EXPECT_FALSE(started.error.empty());
}

// The real index, when the build has made it from the full corpus.
TEST(EmbeddedService, ServesFromTheRealIndex) {
  SKIP_WITHOUT_REAL_INDEX();
  auto started = StartEmbeddedService(REAL_INDEX);
  ASSERT_TRUE(started.service) << started.error;
  ExpectAQuatrainOnZhangSan(AskForZhangSan(started.service->port()));
}

}  // namespace
}  // namespace cangtou::poemsvc
