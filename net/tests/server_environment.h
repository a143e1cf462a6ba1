// Two loopback servers shared by the tests of one test program, started once
// before its first test: Main() answers requests, Other() stands for a second
// host or a proxy. Fixtures call Reset() so each test starts with no records,
// no scripts and no connections counted.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "net/tests/loopback_server.h"

namespace cangtou::testing {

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

}  // namespace cangtou::testing
