// Splitting the order file into lines and telling its records apart.
#include "orders/order_file.h"

#include <optional>

#include "orders/sealed_record.h"

namespace tallypay {
namespace {

constexpr std::string_view kSeparator = "\",\"";

// The smallest order line: 25 empty fields and CR LF.
constexpr std::size_t kSmallestLine = 2 * kOrderFields + (kOrderFields - 1) + 2;

OrderRecord Bad(std::string fault) {
  OrderRecord record;
  record.fault = std::move(fault);
  return record;
}

}  // namespace

void OrderFileSplitter::Feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    const std::string_view part =
        piece.substr(0, end == std::string_view::npos ? piece.size() : end + 1);
    piece.remove_prefix(part.size());
    const std::size_t room = kMaxOrderFileLine - line_.size();
    if (part.size() > room) tooLong_ = true;
    line_.append(part.substr(0, room));
    if (part.ends_with('\n')) Emit();
  }
}

void OrderFileSplitter::Finish() {
  if (!line_.empty() || tooLong_) Emit();
}

void OrderFileSplitter::Emit() {
  ++number_;
  take_(OrderFileLine{.number = number_, .bytes = line_, .tooLong = tooLong_});
  line_.clear();
  tooLong_ = false;
}

OrderRecord SplitOrderLine(std::string_view line) {
  if (line.find('\r') != std::string_view::npos) return Bad("a carriage return inside the line");
  if (line.size() < 2 || !line.starts_with('"') || !line.ends_with('"')) {
    return Bad("not 25 quoted fields");
  }
  OrderRecord record;
  std::string_view rest = line.substr(1, line.size() - 2);
  std::size_t count = 0;
  for (;;) {
    const std::size_t end = rest.find(kSeparator);
    if (count < kOrderFields) record.fields[count] = rest.substr(0, end);
    ++count;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + kSeparator.size());
  }
  if (count != kOrderFields) {
    return Bad(std::to_string(count) + " fields, " + std::to_string(kOrderFields) + " expected");
  }
  record.kind = RecordKind::plain;
  return record;
}

OrderRecord ReadOrderRecord(const OrderFileLine& line) {
  if (line.tooLong) {
    return Bad("longer than " + std::to_string(kMaxOrderFileLine) + " bytes");
  }
  std::string_view bytes = line.bytes;
  if (!bytes.ends_with('\n')) return Bad("no line end: the file is cut short");
  bytes.remove_suffix(1);
  if (!bytes.ends_with('\r')) return Bad("ends in LF alone, not CR LF");
  bytes.remove_suffix(1);

  if (bytes.starts_with('"')) return SplitOrderLine(bytes);
  int version = 0;
  if (bytes.starts_with(kSealedRecordPrefix)) {
    version = 1;
  } else if (bytes.starts_with(kSealedFactsRecordPrefix)) {
    version = 2;
  } else {
    return Bad("neither an order line nor a sealed record");
  }
  static_assert(kSealedRecordPrefix.size() == kSealedFactsRecordPrefix.size());
  std::optional<std::string> box = FromBase64(bytes.substr(kSealedRecordPrefix.size()));
  if (!box) return Bad("a damaged sealed record (not base64)");
  if (box->size() < kSealOverhead + kSmallestLine) return Bad("a sealed record cut short");
  OrderRecord record;
  record.kind = RecordKind::sealed;
  record.box = std::move(*box);
  record.sealedVersion = version;
  return record;
}

OrderRecord ReadOpenedLine(std::string_view plain) {
  if (!plain.ends_with("\r\n") || plain.find('\n') != plain.size() - 1) {
    return Bad("a sealed record that holds no single order line");
  }
  plain.remove_suffix(2);
  OrderRecord record = SplitOrderLine(plain);
  if (record.kind != RecordKind::plain)
    record.fault = "the sealed record holds a damaged order line: " + record.fault;
  return record;
}

OrderRecord ReadOpenedRecord(std::string_view plain, int sealedVersion) {
  if (sealedVersion != 2) return ReadOpenedLine(plain);
  const std::size_t lineEnd = plain.find('\n');
  if (lineEnd == std::string_view::npos) return Bad("a sealed record that holds no order line");
  OrderRecord record = ReadOpenedLine(plain.substr(0, lineEnd + 1));
  if (record.kind != RecordKind::plain) return record;
  Result<OrderFacts> facts = ParseOrderFacts(plain.substr(lineEnd + 1));
  if (!facts) return Bad("the sealed record holds damaged facts: " + facts.Error());
  record.facts = std::move(*facts);
  return record;
}

}  // namespace tallypay
