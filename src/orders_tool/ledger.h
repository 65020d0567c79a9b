// The merchant's ledger: every imported order with its facts and its history of statuses, in an
// SQLite database that several tallypay-orders may use at once (write-ahead log, a busy wait, one
// transaction per import). Its schema is versioned in the database itself and migrated forward on
// first use; a file that is no SQLite database, another program's database or a ledger of a newer
// schema is refused before anything in it changes. Texts are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/order_file.h"
#include "text/result.h"

struct sqlite3;

namespace tallypay {

// The schema this build writes; a ledger of a higher one is refused.
inline constexpr int kLedgerSchemaVersion = 1;
// PRAGMA application_id of a tallypay ledger ("TPLG").
inline constexpr std::int32_t kLedgerApplicationId = 0x54504c47;

// The statuses an order goes through; every order starts pending at its import.
inline constexpr std::array<std::string_view, 5> kOrderStatuses = {"pending", "charged", "declined",
                                                                   "refunded", "void"};

struct LedgerOrder {
  std::string orderId;     // its order number, or H- and hex digits of its record key
  std::string recordKey;   // 64 hex digits that tell one record from another on a second import
  std::string recordKind;  // plain, sealed1 or sealed2
  std::optional<std::string> sealedRecord;  // the record sealed, as in the file; none for a plain
                                            // line imported without a key
  std::string sourceFile;
  std::int64_t sourceLine = 0;
  std::string importedAt;
  std::optional<std::string> orderedAt;  // ISO 8601: a time with its offset, or a date alone
  std::optional<std::string> orderDate;  // YYYY-MM-DD
  // Facts only a sealed record of the second version carries; none: not known. An empty level
  // or minutes means the purchase left it unchanged.
  std::optional<std::string> node;
  std::optional<std::string> userNumber;
  std::optional<std::string> userName;
  std::optional<std::string> userAlias;
  std::optional<std::string> item;
  std::optional<std::string> level;
  std::optional<std::string> minutes;
  std::optional<std::int64_t> amountCents;
  std::string currency;
  std::optional<std::string> reference;
  // The order line's fields, secret numbers masked (MaskedFields); the method (field 2) is the
  // facts' where a record has them.
  std::array<std::string, kOrderFields> fields;
  // As read back: the latest status and when it was set.
  std::string status;
  std::string statusAt;
};

struct StatusChange {
  std::string status;
  std::string changedAt;
  std::string note;
};

enum class ReportBy { day, item, method, status };

struct ReportLine {
  std::string key;
  std::string currency;
  std::int64_t orders = 0;
  std::int64_t cents = 0;     // the sum of the orders with an amount
  std::int64_t unpriced = 0;  // orders without an amount, counted but not summed
};

// Which orders a listing takes; every condition given must hold.
struct OrderFilter {
  std::vector<std::string> statuses;       // the latest status is one of these
  std::optional<std::string> since;        // the order's date, YYYY-MM-DD, at least this
  std::optional<std::string> until;        // at most this
  std::optional<std::string> statusSince;  // the latest status set on this date or later
};

class Ledger {
 public:
  enum class Opening { existing, createMissing };
  enum class Added { added, known, conflict };

  // The ledger at path, migrated to this schema. existing: a missing file is a failure (and none
  // is made); createMissing: a missing or empty file becomes a new ledger.
  [[nodiscard]] static Result<Ledger> Open(const std::string& path, Opening opening);

  Ledger(Ledger&& other) noexcept;
  Ledger& operator=(Ledger&& other) noexcept;
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;
  ~Ledger();

  // A transaction that holds the ledger's write lock from its start, waiting for another's.
  [[nodiscard]] Result<void> Begin();
  [[nodiscard]] Result<void> Commit();
  void Rollback();

  // Adds an order in the transaction: known when its record key is in the ledger already,
  // conflict when its order number is taken by another record. An order named by its record key
  // gets the shortest free name of at least 12 hex digits, written into order.orderId.
  [[nodiscard]] Result<Added> Add(LedgerOrder& order);

  // The order of that number or name (capitals or not), or nothing.
  [[nodiscard]] Result<std::optional<LedgerOrder>> Find(std::string_view orderId);
  // Its statuses, oldest first.
  [[nodiscard]] Result<std::vector<StatusChange>> History(std::string_view orderId);
  [[nodiscard]] Result<void> ChangeStatus(std::string_view orderId, std::string_view status,
                                          std::string_view at, std::string_view note);

  // The orders the filter takes, by their time (the undated last) and name.
  [[nodiscard]] Result<void> EachOrder(const OrderFilter& filter,
                                       const std::function<void(const LedgerOrder&)>& take);
  // Counts and totals of the orders the filter takes, by one key and currency.
  [[nodiscard]] Result<std::vector<ReportLine>> Report(ReportBy by, const OrderFilter& filter);

 private:
  explicit Ledger(sqlite3* database) : database_(database) {}
  [[nodiscard]] Result<void> Migrate();
  sqlite3* database_ = nullptr;
};

}  // namespace tallypay
