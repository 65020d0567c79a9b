// PENDING.DAT: online payments the door could not see through (the caller left while one was
// open, or the merchant confirms it by hand), kept in the door's directory until a later visit of
// the same caller settles them. One line per event, appended under a lock, never rewritten.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "session/session.h"
#include "text/result.h"
#include "text/text.h"

namespace tallypay {

inline constexpr std::string_view kPendingFileName = "PENDING.DAT";

// How a pending payment ended: paid (recorded), expired or canceled at the processor, or dropped
// for still being open a day later.
enum class PendingEnd { paid, expired, canceled, stale };

struct PendingPayment {
  std::string orderNumber{};  // XXXXX-XXXXX
  std::string time{};         // when it was started: YYYY-MM-DDTHH:MM:SS, the door's local time
  std::string userNumber{};   // the caller's account in the host
  std::string reference{};    // the checkout program's
  // false: the processor's confirmation comes later, from the merchant's own hand.
  bool waits = true;
  Text<1> letter{};
  SaleItem item{};  // as it was sold, whatever TALLYPAY.DAT says by the next visit

  // From the lines after it: the merchant confirmed the payment (tallypay-orders confirm), and
  // how the door settled it.
  bool confirmed = false;
  std::optional<PendingEnd> end{};

  bool operator==(const PendingPayment&) const = default;
};

// The line that keeps a payment pending: the payment's own fields, without confirmed and end.
[[nodiscard]] std::string PendingLine(const PendingPayment& payment);
// The line that says the merchant has the money of the order; time as PendingTime writes it.
[[nodiscard]] std::string ConfirmedLine(std::string_view orderNumber, std::string_view time);
// The line that settles the order.
[[nodiscard]] std::string SettledLine(std::string_view orderNumber, PendingEnd end,
                                      const LocalTime& now);

// The time as a pending line writes it.
[[nodiscard]] std::string PendingTime(const LocalTime& time);
// Seconds from a pending line's time to now; nothing for a time that is no time.
[[nodiscard]] std::optional<long long> SecondsSince(std::string_view time, const LocalTime& now);

// A payment still to be seen to: not settled, or confirmed by the merchant after it was dropped.
[[nodiscard]] bool StillOpen(const PendingPayment& payment);

// PENDING.DAT's lines read as they come, piece by piece: each payment with what later lines say
// of it. Only payments that keep() takes are held (one caller's, or one order's), at most
// kPendingKept of them; a line that is no pending line is counted and passed over, and so is a
// last line without its line end (another node's append still under way).
class PendingFold {
 public:
  static constexpr std::size_t kLineLimit = 2048;
  static constexpr std::size_t kPendingKept = 1000;

  explicit PendingFold(std::function<bool(const PendingPayment&)> keep) : keep_(std::move(keep)) {}
  void Feed(std::string_view bytes);

  [[nodiscard]] const std::vector<PendingPayment>& Payments() const { return payments_; }
  [[nodiscard]] std::size_t BadLines() const { return badLines_; }

 private:
  void Line(std::string_view line);
  PendingPayment* Find(std::string_view orderNumber);

  std::function<bool(const PendingPayment&)> keep_;
  std::vector<PendingPayment> payments_;
  std::string partial_;
  bool overlong_ = false;  // the line being read has passed the limit
  std::size_t badLines_ = 0;
};

struct PendingRead {
  std::vector<PendingPayment> payments;
  std::size_t badLines = 0;
};

// The payments of the file that keep() takes; a missing file holds none. A file there that
// cannot be read is the failure.
[[nodiscard]] Result<PendingRead, FileFault> ReadPendingPayments(
    Files& files, const std::filesystem::path& path,
    const std::function<bool(const PendingPayment&)>& keep);

}  // namespace tallypay
