// The outcome of an operation that can fail in a way the door expects and reports: the value, or
// what went wrong (by default the message to show). Ending the door and unexpected input/output
// failures are exceptions instead.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tallypay {

// What a failed operation returns: Failure{"the message"} or Failure{someFault}.
template <typename E>
struct Failure {
  E error;
};
template <typename E>
Failure(E) -> Failure<E>;
Failure(const char*)->Failure<std::string>;

template <typename T>
inline constexpr bool kIsFailure = false;
template <typename E>
inline constexpr bool kIsFailure<Failure<E>> = true;

template <typename T, typename E = std::string>
class [[nodiscard]] Result {
 public:
  template <typename U = T>
  requires(std::is_constructible_v<T, U> && !kIsFailure<std::remove_cvref_t<U>> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <typename F>
  requires std::is_constructible_v<E, F> Result(Failure<F> failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}

  [[nodiscard]] bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  [[nodiscard]] T& Value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& Value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& Value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  [[nodiscard]] const E& Error() const { return std::get<1>(state_); }
  // The failure, to hand on as the failure of a result of another type.
  [[nodiscard]] Failure<E> AsFailure() const { return Failure<E>{Error()}; }

 private:
  std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <typename F>
  requires std::is_constructible_v<E, F> Result(Failure<F> failure)
      : error_(std::move(failure.error)) {}

  [[nodiscard]] bool Ok() const { return !error_.has_value(); }
  explicit operator bool() const { return Ok(); }
  [[nodiscard]] const E& Error() const { return *error_; }
  [[nodiscard]] Failure<E> AsFailure() const { return Failure<E>{Error()}; }

 private:
  std::optional<E> error_;
};

}  // namespace tallypay
