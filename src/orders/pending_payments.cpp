// PENDING.DAT's lines: fields split by tabs, each value with its control bytes, DEL and the
// backslash written as \xNN, the line ended by CR LF:
//   pending   ORDER TIME USER REF wait|later LETTER PRICE MINUTES LEVEL DESCRIPTION
//   confirmed ORDER TIME
//   settled   ORDER TIME paid|expired|canceled|stale
#include "orders/pending_payments.h"

#include <array>
#include <chrono>
#include <memory>

#include "orders/order_facts.h"

namespace tallypay {
namespace {

constexpr std::size_t kReadPiece = 16 * 1024;

constexpr std::array<std::pair<PendingEnd, std::string_view>, 4> kEndNames = {{
    {PendingEnd::paid, "paid"},
    {PendingEnd::expired, "expired"},
    {PendingEnd::canceled, "canceled"},
    {PendingEnd::stale, "stale"},
}};

std::string Escaped(std::string_view value) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view field) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    if (byte < 32 || byte == 127) return std::nullopt;
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (i + 3 >= field.size() || field[i + 1] != 'x') return std::nullopt;
    const int high = hex(field[i + 2]);
    const int low = hex(field[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

bool IsReference(std::string_view text) {
  if (text.empty() || text.size() > 50) return false;
  for (const char c : text) {
    if (c < '!' || c > '~' || c == '"') return false;
  }
  return true;
}

struct DateTime {
  int year, month, day, hour, minute, second;
};

std::optional<DateTime> ParseTime(std::string_view time) {
  // YYYY-MM-DDTHH:MM:SS
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (time.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? !IsDigit(time[i]) : time[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (time[i] - '0');
    return value;
  };
  const DateTime parsed{number(0, 4),  number(5, 2),  number(8, 2),
                        number(11, 2), number(14, 2), number(17, 2)};
  if (parsed.month < 1 || parsed.month > 12 || parsed.day < 1 || parsed.day > 31 ||
      parsed.hour > 23 || parsed.minute > 59 || parsed.second > 59) {
    return std::nullopt;
  }
  return parsed;
}

long long SecondsOf(const DateTime& time) {
  using namespace std::chrono;
  const sys_days days{year{time.year} / month{static_cast<unsigned>(time.month)} /
                      day{static_cast<unsigned>(time.day)}};
  return days.time_since_epoch().count() * 86400LL + time.hour * 3600LL + time.minute * 60LL +
         time.second;
}

template <std::size_t N>
bool Fits(std::optional<std::string>& value, Text<N>& into) {
  if (!value || value->size() > N) return false;
  into = *value;
  return true;
}

}  // namespace

std::string PendingTime(const LocalTime& time) {
  auto two = [](int n) { return TwoDigitText(static_cast<std::uint16_t>(n)); };
  std::string year = std::to_string(time.year);
  while (year.size() < 4) year.insert(0, "0");
  return year + "-" + two(time.month) + "-" + two(time.day) + "T" + two(time.hour) + ":" +
         two(time.minute) + ":" + two(time.second);
}

std::optional<long long> SecondsSince(std::string_view time, const LocalTime& now) {
  const std::optional<DateTime> then = ParseTime(time);
  if (!then) return std::nullopt;
  return SecondsOf({now.year, now.month, now.day, now.hour, now.minute, now.second}) -
         SecondsOf(*then);
}

std::string PendingLine(const PendingPayment& payment) {
  std::string line = "pending";
  for (const std::string_view field :
       {std::string_view(payment.orderNumber), std::string_view(payment.time),
        std::string_view(payment.userNumber), std::string_view(payment.reference),
        std::string_view(payment.waits ? "wait" : "later"), payment.letter.View(),
        payment.item.price.View(), payment.item.minutes.View(), payment.item.securityLevel.View(),
        payment.item.description.View()}) {
    line += '\t';
    line += Escaped(field);
  }
  return line + "\r\n";
}

std::string ConfirmedLine(std::string_view orderNumber, std::string_view time) {
  return "confirmed\t" + Escaped(orderNumber) + "\t" + Escaped(time) + "\r\n";
}

std::string SettledLine(std::string_view orderNumber, PendingEnd end, const LocalTime& now) {
  std::string_view name;
  for (const auto& [value, text] : kEndNames) {
    if (value == end) name = text;
  }
  return "settled\t" + Escaped(orderNumber) + "\t" + PendingTime(now) + "\t" + std::string(name) +
         "\r\n";
}

bool StillOpen(const PendingPayment& payment) {
  return !payment.end || (payment.confirmed && *payment.end != PendingEnd::paid);
}

PendingPayment* PendingFold::Find(std::string_view orderNumber) {
  for (PendingPayment& payment : payments_) {
    if (payment.orderNumber == orderNumber) return &payment;
  }
  return nullptr;
}

void PendingFold::Line(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  std::vector<std::optional<std::string>> values;
  for (const std::string_view field : fields) values.push_back(Unescaped(field));
  auto bad = [&] { ++badLines_; };
  for (const auto& value : values) {
    if (!value) return bad();
  }
  const std::string& kind = *values[0];
  if (values.size() < 3 || !IsOrderNumber(*values[1]) || !ParseTime(*values[2])) return bad();

  if (kind == "pending" && values.size() == 11) {
    PendingPayment payment{.orderNumber = *values[1],
                           .time = *values[2],
                           .userNumber = *values[3],
                           .reference = *values[4]};
    if (payment.userNumber.empty() || payment.userNumber.size() > kMaxTextLength ||
        !IsReference(payment.reference) || (*values[5] != "wait" && *values[5] != "later") ||
        values[6]->size() != 1 || kMenuAlphabet.find(*values[6]) == std::string_view::npos ||
        !Fits(values[7], payment.item.price) || !Fits(values[8], payment.item.minutes) ||
        !Fits(values[9], payment.item.securityLevel) ||
        !Fits(values[10], payment.item.description)) {
      return bad();
    }
    payment.waits = *values[5] == "wait";
    payment.letter = *values[6];
    // The same order twice is the file damaged: the first one stands.
    if (Find(payment.orderNumber) != nullptr) return bad();
    if (payments_.size() < kPendingKept && keep_(payment)) payments_.push_back(std::move(payment));
    return;
  }
  if (kind == "confirmed" && values.size() == 3) {
    if (PendingPayment* payment = Find(*values[1])) payment->confirmed = true;
    return;
  }
  if (kind == "settled" && values.size() == 4) {
    for (const auto& [end, name] : kEndNames) {
      if (*values[3] != name) continue;
      PendingPayment* payment = Find(*values[1]);
      // Once recorded as paid, it stays so.
      if (payment != nullptr && payment->end != PendingEnd::paid) payment->end = end;
      return;
    }
  }
  bad();
}

void PendingFold::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!overlong_) {
      if (partial_.size() + piece.size() > kLineLimit) {
        overlong_ = true;
        partial_.clear();
      } else {
        partial_.append(piece);
      }
    }
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    if (overlong_) {
      ++badLines_;
    } else {
      std::string_view line = partial_;
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!line.empty()) Line(line);
    }
    partial_.clear();
    overlong_ = false;
  }
}

Result<PendingRead, FileFault> ReadPendingPayments(
    Files& files, const std::filesystem::path& path,
    const std::function<bool(const PendingPayment&)>& keep) {
  if (!files.Exists(path)) return PendingRead{};
  FileResult<std::unique_ptr<FileReader>> opened = files.OpenReader(path);
  if (!opened) return opened.AsFailure();
  PendingFold fold(keep);
  std::array<char, kReadPiece> piece;
  for (;;) {
    const FileResult<std::size_t> got = (*opened)->Read(piece);
    if (!got) return got.AsFailure();
    if (*got == 0) break;
    fold.Feed(std::string_view(piece.data(), *got));
  }
  return PendingRead{.payments = fold.Payments(), .badLines = fold.BadLines()};
}

}  // namespace tallypay
