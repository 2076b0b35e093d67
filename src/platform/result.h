// The one shape of a failure at the system's edge: a result holds either the value or the
// error, and the error keeps the system's reason and the file it concerns.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tabvert::platform {

struct Error {
  // What failed where neither the system nor a library has words for it: each face words it.
  enum class Kind {
    kSystem,         // reason says why
    kFileShortened,  // the file held less than its size when it was measured; no reason
  };
  int code = 0;        // the errno behind the failure; 0 when it has none
  std::string reason;  // in words: the system's text for code, or a library's or our own
  std::string name;    // the file or device concerned, when known
  Kind kind = Kind::kSystem;
};

// The failure errno code stands for, with the system's text for it.
Error SystemError(int code, std::string name = {});

// The failure of a file that ended before what its size, measured earlier, said it held: it
// became shorter while it was read.
Error FileShortened(std::string name = {});

// The reason, behind the name when there is one: "NAME: reason".
std::string Describe(const Error& error);

// E is what a failure holds: the system's Error, or a value of the model's that says why.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  // Any value that converts to T, so that a derived object's pointer makes a result too.
  template <typename U = T>
  requires(std::is_convertible_v<U, T> && !std::is_same_v<U, E> && !std::is_same_v<U, Result>)
      Result(U value)
      : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Only for a result that has a value; anything else throws std::bad_variant_access.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only for a result that failed.
  const E& error() const { return std::get<1>(state_); }

  // Holds this value; a failed result equals no value.
  friend bool operator==(const Result& result, const T& value) {
    return result.has_value() && result.value() == value;
  }

 private:
  std::variant<T, E> state_;
};

// Success or the error; a default-made one is success.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }

  // Only for a result that failed.
  const E& error() const { return error_.value(); }

 private:
  std::optional<E> error_;
};

}  // namespace tabvert::platform

// Passing a failure up in one line, in a function that returns a result: the error of a failed
// result is returned; a value is taken on. Plain statements rather than an expression, so that
// they stay standard C++.
#define TABVERT_TRY_JOIN_(a, b) a##b
#define TABVERT_TRY_NAME_(line) TABVERT_TRY_JOIN_(tabvert_try_result_, line)

// TABVERT_TRY(declaration, expression): declares the value of a result that holds one, as in
// TABVERT_TRY(const std::string path, Resolve(name)); else returns the result's error.
// A declaration cannot be put in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TABVERT_TRY(declaration, expression)                                    \
  auto TABVERT_TRY_NAME_(__LINE__) = (expression);                              \
  if (!TABVERT_TRY_NAME_(__LINE__)) return TABVERT_TRY_NAME_(__LINE__).error(); \
  declaration = std::move(TABVERT_TRY_NAME_(__LINE__)).value()
// NOLINTEND(bugprone-macro-parentheses)

// TABVERT_TRY_VOID(expression): returns the error of a failed result, of any type, and goes on
// when it succeeded.
#define TABVERT_TRY_VOID(expression)                                     \
  do {                                                                   \
    if (auto tabvert_try_result_ = (expression); !tabvert_try_result_) { \
      return tabvert_try_result_.error();                                \
    }                                                                    \
  } while (false)
