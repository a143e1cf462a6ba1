// Loopback servers shared by the tests of one test program, started before
// its first test and stopped after its last. Register one environment per
// program with ::testing::AddGlobalTestEnvironment(new ...Environment).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/loopback_server.h"

namespace cangtou::testing {

// Main() answers requests, Other() stands for a second origin (another port)
// or a proxy. Fixtures call Reset() so each test starts with no records, no
// scripts and no connections counted.
class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    main_ = std::make_unique<LoopbackServer>();
    other_ = std::make_unique<LoopbackServer>();
  }
  void TearDown() override {
    main_.reset();
    other_.reset();
  }
  static LoopbackServer& Main() { return *main_; }
  static LoopbackServer& Other() { return *other_; }
  static void Reset() {
    main_->Clear();
    other_->Clear();
  }

 private:
  static inline std::unique_ptr<LoopbackServer> main_;
  static inline std::unique_ptr<LoopbackServer> other_;
};

// A fixture over ServerEnvironment: each test starts with both servers cleared.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ServerEnvironment::Reset(); }
  static LoopbackServer& server() { return ServerEnvironment::Main(); }
  static LoopbackServer& other() { return ServerEnvironment::Other(); }
};

// One stand-in poem service.
class PoemServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { server_ = std::make_unique<LoopbackServer>(); }
  void TearDown() override { server_.reset(); }
  static LoopbackServer& Server() { return *server_; }

 private:
  static inline std::unique_ptr<LoopbackServer> server_;
};

}  // namespace cangtou::testing
