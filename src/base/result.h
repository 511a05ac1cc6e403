// Result<T>: a value or an error text, for decoding, files and packages. Pixel code never fails
// and does not use this.
#pragma once

#include "base/assert.h"
#include <string>
#include <utility>
#include <variant>

namespace gb {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { GB_ASSERT(ok()); return std::get<0>(v_); }
  const T& value() const& { GB_ASSERT(ok()); return std::get<0>(v_); }
  T&& value() && { GB_ASSERT(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { GB_ASSERT(!ok()); return std::get<1>(v_); }
  const std::string& message() const { return error().message; }

 private:
  std::variant<T, Error> v_;
};

// Result<void>: success or an error text.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { GB_ASSERT(!ok_); return error_; }
  const std::string& message() const { return error().message; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Result<void>;

inline Error Fail(std::string message) { return Error{std::move(message)}; }

}  // namespace gb

// GB_TRY(expr): evaluates a Result; returns its error from the enclosing function when it failed.
#define GB_TRY(expr)                                   \
  do {                                                 \
    auto&& gb_try_result_ = (expr);                    \
    if (!gb_try_result_.ok()) return gb_try_result_.error(); \
  } while (0)

// GB_TRY_ASSIGN(var, expr): like GB_TRY, and moves the value into var on success.
#define GB_TRY_ASSIGN(var, expr)                       \
  auto&& var##_result_ = (expr);                       \
  if (!var##_result_.ok()) return var##_result_.error(); \
  var = std::move(var##_result_).value()
