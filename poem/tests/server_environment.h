// One stand-in poem service for a whole test program, started before its
// first test and stopped after its last. Register it once per program with
// ::testing::AddGlobalTestEnvironment(new PoemServerEnvironment).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "poem/tests/loopback_server.h"

namespace cangtou::testing {

class PoemServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { server_ = std::make_unique<LoopbackServer>(); }
  void TearDown() override { server_.reset(); }
  static LoopbackServer& Server() { return *server_; }

 private:
  static inline std::unique_ptr<LoopbackServer> server_;
};

}  // namespace cangtou::testing
