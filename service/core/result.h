// A value, or the reason there is none. The core's calls that can fail
// (opening the index, building it, reading a corpus file) return one, so
// nothing is thrown and the caller decides where the reason is told (the
// tool's message, the server's log).
//
//   Result<VerseIndex> index = VerseIndex::Open(path);
//   if (!index) std::fprintf(stderr, "%s\n", index.error().c_str());
//
//   return Failure{path + ": not a verse index"};  // inside a call
//
// Result<void> is a step that gives nothing back but may fail:
//   if (auto written = Write(...); !written) return Failure{written.error()};
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace cangtou::poemsvc {

// Why a call failed, said for a person.
struct Failure {
  std::string why;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                // NOLINT: a value is a success
  Result(Failure failure) : error_(std::move(failure.why)) {}  // NOLINT: and so is a failure

  [[nodiscard]] bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }

  // The value; only when has_value().
  [[nodiscard]] T& value() & { return *value_; }
  [[nodiscard]] const T& value() const& { return *value_; }
  [[nodiscard]] T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Why there is no value; empty when there is one.
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// A step with no value: success, or the reason it failed.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;                                                         // success
  Result(Failure failure) : failed_(true), error_(std::move(failure.why)) {}  // NOLINT

  [[nodiscard]] bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace cangtou::poemsvc
