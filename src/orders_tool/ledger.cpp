// The ledger's SQLite database: opening and refusing, the schema and its migrations, and the
// statements of the commands.
#include "orders_tool/ledger.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <utility>

#include "orders_tool/order_rows.h"

namespace tallypay {
namespace {

// Another import holds the write lock for as long as it reads its files; a report waits for
// nothing (readers never wait under the write-ahead log).
constexpr int kBusyMilliseconds = 60000;
constexpr int kRetryMilliseconds = 20;

// Each step takes the schema from its index to the next version; new versions are added at the
// end and never change the steps before them.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE orders (
  order_id TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  record_key TEXT NOT NULL UNIQUE,
  record_kind TEXT NOT NULL CHECK (record_kind IN ('plain', 'sealed1', 'sealed2')),
  sealed_record TEXT,
  source_file TEXT NOT NULL,
  source_line INTEGER NOT NULL,
  imported_at TEXT NOT NULL,
  ordered_at TEXT,
  order_date TEXT,
  node TEXT,
  user_number TEXT,
  user_name TEXT,
  user_alias TEXT,
  item TEXT,
  level TEXT,
  minutes TEXT,
  amount_cents INTEGER,
  currency TEXT NOT NULL,
  reference TEXT,
  seller_id TEXT NOT NULL,
  method TEXT NOT NULL,
  price TEXT NOT NULL,
  card_number TEXT NOT NULL,
  day_phone TEXT NOT NULL,
  card_expiry TEXT NOT NULL,
  card_holder TEXT NOT NULL,
  street TEXT NOT NULL,
  city TEXT NOT NULL,
  state TEXT NOT NULL,
  zip_code TEXT NOT NULL,
  country TEXT NOT NULL,
  date TEXT NOT NULL,
  company_name TEXT NOT NULL,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  second_first_name TEXT NOT NULL,
  second_last_name TEXT NOT NULL,
  routing_number TEXT NOT NULL,
  check_number TEXT NOT NULL,
  account_number TEXT NOT NULL,
  drivers_licence TEXT NOT NULL,
  social_security_number TEXT NOT NULL,
  holder_kind TEXT NOT NULL,
  description TEXT NOT NULL
);
CREATE INDEX orders_by_date ON orders (order_date);
CREATE TABLE status_changes (
  change_id INTEGER PRIMARY KEY,
  order_id TEXT NOT NULL COLLATE NOCASE REFERENCES orders (order_id),
  status TEXT NOT NULL
    CHECK (status IN ('pending', 'charged', 'declined', 'refunded', 'void')),
  changed_at TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX status_changes_by_order ON status_changes (order_id, change_id);
CREATE VIEW order_status AS
  SELECT s.order_id, s.status, s.changed_at, s.note FROM status_changes AS s
  WHERE s.change_id = (SELECT MAX(change_id) FROM status_changes WHERE order_id = s.order_id);
)sql",
};
static_assert(std::size(kMigrations) == kLedgerSchemaVersion);

// The columns of orders in the order LedgerOrder's fields are bound and read.
constexpr std::string_view kFactColumns[] = {
    "order_id",    "record_key",   "record_kind", "sealed_record", "source_file",
    "source_line", "imported_at",  "ordered_at",  "order_date",    "node",
    "user_number", "user_name",    "user_alias",  "item",          "level",
    "minutes",     "amount_cents", "currency",    "reference",
};
constexpr int kFactColumnCount = static_cast<int>(std::size(kFactColumns));

std::string ColumnList(std::string_view prefix) {
  std::string list;
  for (const std::string_view column : kFactColumns) {
    if (!list.empty()) list += ", ";
    list += prefix;
    list += column;
  }
  for (const std::string_view column : kOrderFieldNames) {
    list += ", ";
    list += prefix;
    list += column;
  }
  return list;
}

std::string Message(sqlite3* database) {
  return sqlite3_errmsg(database);
}

// One prepared statement; its failures carry the database's message.
class Statement {
 public:
  Statement(sqlite3* database, std::string_view sql) : database_(database) {
    if (sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &statement_,
                           nullptr) != SQLITE_OK) {
      error_ = Message(database);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }

  Statement& Bind(int index, std::string_view text) {
    if (statement_ != nullptr) {
      sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    }
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    return Bind(index, std::string_view(text));
  }
  Statement& Bind(int index, const std::optional<std::string>& text) {
    if (!text) return BindNull(index);
    return Bind(index, std::string_view(*text));
  }
  Statement& Bind(int index, std::int64_t number) {
    if (statement_ != nullptr) sqlite3_bind_int64(statement_, index, number);
    return *this;
  }
  Statement& Bind(int index, const std::optional<std::int64_t>& number) {
    if (!number) return BindNull(index);
    return Bind(index, *number);
  }
  Statement& BindNull(int index) {
    if (statement_ != nullptr) sqlite3_bind_null(statement_, index);
    return *this;
  }

  // True while there is a row; false at the end or on a failure (then Failed says so).
  bool Step() {
    if (statement_ == nullptr) return false;
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) error_ = Message(database_);
    return false;
  }
  // Runs a statement that gives no rows.
  Result<void> Run() {
    while (Step()) {
    }
    return Outcome();
  }
  [[nodiscard]] Result<void> Outcome() const {
    if (error_.empty()) return {};
    return Failure{error_};
  }

  [[nodiscard]] std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  [[nodiscard]] std::optional<std::string> OptionalText(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return Text(column);
  }
  [[nodiscard]] std::int64_t Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
  }
  [[nodiscard]] std::optional<std::int64_t> OptionalInteger(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return Integer(column);
  }

 private:
  sqlite3* database_;
  sqlite3_stmt* statement_ = nullptr;
  std::string error_;
};

Result<void> Execute(sqlite3* database, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(database, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : Message(database);
    sqlite3_free(error);
    return Failure{message};
  }
  return {};
}

Result<std::int64_t> Number(sqlite3* database, std::string_view sql) {
  Statement statement(database, sql);
  if (!statement.Step()) {
    if (Result<void> outcome = statement.Outcome(); !outcome) return outcome.AsFailure();
    return Failure{"no answer to " + std::string(sql)};
  }
  return statement.Integer(0);
}

void BindOrder(Statement& statement, const LedgerOrder& order) {
  statement.Bind(1, order.orderId)
      .Bind(2, order.recordKey)
      .Bind(3, order.recordKind)
      .Bind(4, order.sealedRecord)
      .Bind(5, order.sourceFile)
      .Bind(6, order.sourceLine)
      .Bind(7, order.importedAt)
      .Bind(8, order.orderedAt)
      .Bind(9, order.orderDate)
      .Bind(10, order.node)
      .Bind(11, order.userNumber)
      .Bind(12, order.userName)
      .Bind(13, order.userAlias)
      .Bind(14, order.item)
      .Bind(15, order.level)
      .Bind(16, order.minutes)
      .Bind(17, order.amountCents)
      .Bind(18, order.currency)
      .Bind(19, order.reference);
  static_assert(kFactColumnCount == 19);
  int at = kFactColumnCount;
  for (const std::string& field : order.fields) statement.Bind(++at, field);
}

// A row of ColumnList("o.") followed by the status and its time.
LedgerOrder ReadOrder(const Statement& row) {
  LedgerOrder order;
  int at = 0;
  order.orderId = row.Text(at++);
  order.recordKey = row.Text(at++);
  order.recordKind = row.Text(at++);
  order.sealedRecord = row.OptionalText(at++);
  order.sourceFile = row.Text(at++);
  order.sourceLine = row.Integer(at++);
  order.importedAt = row.Text(at++);
  order.orderedAt = row.OptionalText(at++);
  order.orderDate = row.OptionalText(at++);
  order.node = row.OptionalText(at++);
  order.userNumber = row.OptionalText(at++);
  order.userName = row.OptionalText(at++);
  order.userAlias = row.OptionalText(at++);
  order.item = row.OptionalText(at++);
  order.level = row.OptionalText(at++);
  order.minutes = row.OptionalText(at++);
  order.amountCents = row.OptionalInteger(at++);
  order.currency = row.Text(at++);
  order.reference = row.OptionalText(at++);
  for (std::string& field : order.fields) field = row.Text(at++);
  order.status = row.Text(at++);
  order.statusAt = row.Text(at++);
  return order;
}

std::string SelectOrders() {
  return "SELECT " + ColumnList("o.") +
         ", s.status, s.changed_at FROM orders AS o JOIN order_status AS s ON s.order_id = "
         "o.order_id";
}

// The WHERE clause of a filter; its values are bound from index 1 on by BindFilter.
std::string FilterClause(const OrderFilter& filter) {
  std::string clause =
      " WHERE (?1 IS NULL OR o.order_date >= ?1) AND (?2 IS NULL OR "
      "o.order_date <= ?2) AND (?3 IS NULL OR substr(s.changed_at, 1, 10) >= ?3)";
  if (!filter.statuses.empty()) {
    clause += " AND s.status IN (";
    for (std::size_t i = 0; i < filter.statuses.size(); ++i) {
      clause += (i > 0 ? ", ?" : "?") + std::to_string(i + 4);
    }
    clause += ")";
  }
  return clause;
}

void BindFilter(Statement& statement, const OrderFilter& filter) {
  statement.Bind(1, filter.since).Bind(2, filter.until).Bind(3, filter.statusSince);
  for (std::size_t i = 0; i < filter.statuses.size(); ++i) {
    statement.Bind(static_cast<int>(i + 4), filter.statuses[i]);
  }
}

std::size_t StatusRank(std::string_view status) {
  return static_cast<std::size_t>(std::find(kOrderStatuses.begin(), kOrderStatuses.end(), status) -
                                  kOrderStatuses.begin());
}

}  // namespace

Result<Ledger> Ledger::Open(const std::string& path, Opening opening) {
  sqlite3* database = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE |
                    (opening == Opening::createMissing ? SQLITE_OPEN_CREATE : 0);
  const int opened = sqlite3_open_v2(path.c_str(), &database, flags, nullptr);
  Ledger ledger(database);
  if (opened != SQLITE_OK) {
    if (opening == Opening::existing && (opened & 0xff) == SQLITE_CANTOPEN) {
      return Failure{path + ": no ledger there yet (import orders to make it)"};
    }
    return Failure{path + ": cannot open the ledger: " + Message(database)};
  }
  sqlite3_busy_timeout(database, kBusyMilliseconds);

  // Only reads until the file is known to be a ledger of a schema this build knows: a refused
  // file is left exactly as it was.
  // One statement, so one moment: another tallypay-orders may be making the ledger meanwhile.
  // It is done with before anything else runs, so that no read stays open.
  std::int64_t application = 0;
  std::int64_t version = 0;
  std::int64_t objects = 0;
  {
    Statement look(database,
                   "SELECT (SELECT application_id FROM pragma_application_id), (SELECT "
                   "user_version FROM pragma_user_version), (SELECT COUNT(*) FROM sqlite_master)");
    if (!look.Step()) {
      if ((sqlite3_extended_errcode(database) & 0xff) == SQLITE_NOTADB) {
        return Failure{path + " is not an SQLite database, so no ledger: nothing was changed"};
      }
      const Result<void> outcome = look.Outcome();
      return Failure{path + ": cannot read the ledger: " +
                     (outcome ? std::string("no answer") : outcome.Error())};
    }
    application = look.Integer(0);
    version = look.Integer(1);
    objects = look.Integer(2);
  }
  const bool blank = application == 0 && version == 0 && objects == 0;
  if (!blank && application != kLedgerApplicationId) {
    return Failure{path + " is an SQLite database of another program, not a tallypay ledger: " +
                   "nothing was changed"};
  }
  if (version > kLedgerSchemaVersion) {
    return Failure{path + " is a ledger of schema " + std::to_string(version) +
                   ", newer than this tallypay-orders knows (" +
                   std::to_string(kLedgerSchemaVersion) +
                   "): use the newer tallypay-orders; nothing was changed"};
  }
  if (blank && opening == Opening::existing) {
    return Failure{path + ": no ledger there yet (import orders to make it)"};
  }

  // Switching to the write-ahead log takes the file for a moment and does not wait for another
  // connection by itself.
  std::string mode;
  for (int waited = 0;; waited += kRetryMilliseconds) {
    Statement wal(database, "PRAGMA journal_mode = WAL");
    if (wal.Step()) mode = wal.Text(0);
    if (mode == "wal" || mode == "memory" || waited >= kBusyMilliseconds ||
        (sqlite3_errcode(database) != SQLITE_BUSY && sqlite3_errcode(database) != SQLITE_LOCKED)) {
      break;
    }
    sqlite3_sleep(kRetryMilliseconds);
  }
  // A ledger in memory (":memory:", for trials) has no file to keep a log beside.
  if (mode != "wal" && mode != "memory") {
    return Failure{path + ": cannot keep the ledger in write-ahead mode: " + Message(database)};
  }
  if (Result<void> keys = Execute(database, "PRAGMA foreign_keys = ON"); !keys) {
    return Failure{path + ": " + keys.Error()};
  }
  if (Result<void> migrated = ledger.Migrate(); !migrated) {
    return Failure{path + ": cannot bring the ledger to schema " +
                   std::to_string(kLedgerSchemaVersion) + ": " + migrated.Error()};
  }
  return ledger;
}

Ledger::Ledger(Ledger&& other) noexcept : database_(std::exchange(other.database_, nullptr)) {}

Ledger& Ledger::operator=(Ledger&& other) noexcept {
  if (this != &other) {
    sqlite3_close(database_);
    database_ = std::exchange(other.database_, nullptr);
  }
  return *this;
}

Ledger::~Ledger() {
  sqlite3_close(database_);
}

Result<void> Ledger::Migrate() {
  Result<std::int64_t> version = Number(database_, "PRAGMA user_version");
  if (!version) return version.AsFailure();
  if (*version == kLedgerSchemaVersion) return {};
  // Another tallypay-orders may be migrating the same file: the version is read again under the
  // write lock.
  if (Result<void> begun = Begin(); !begun) return begun;
  version = Number(database_, "PRAGMA user_version");
  if (!version) {
    Rollback();
    return version.AsFailure();
  }
  for (std::int64_t step = *version; step < kLedgerSchemaVersion; ++step) {
    if (Result<void> done = Execute(database_, kMigrations[step].data()); !done) {
      Rollback();
      return done;
    }
  }
  const std::string stamp = "PRAGMA application_id = " + std::to_string(kLedgerApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kLedgerSchemaVersion);
  if (Result<void> stamped = Execute(database_, stamp.c_str()); !stamped) {
    Rollback();
    return stamped;
  }
  return Commit();
}

Result<void> Ledger::Begin() {
  return Execute(database_, "BEGIN IMMEDIATE");
}

Result<void> Ledger::Commit() {
  Result<void> committed = Execute(database_, "COMMIT");
  if (!committed) Rollback();
  return committed;
}

void Ledger::Rollback() {
  if (sqlite3_get_autocommit(database_) == 0) (void)Execute(database_, "ROLLBACK");
}

Result<Ledger::Added> Ledger::Add(LedgerOrder& order) {
  {
    Statement known(database_, "SELECT order_id FROM orders WHERE record_key = ?1");
    known.Bind(1, order.recordKey);
    if (known.Step()) {
      // A plain line imported before without a key can be opened later once it is sealed now.
      if (order.sealedRecord) {
        Statement fill(database_,
                       "UPDATE orders SET sealed_record = ?1 WHERE record_key = ?2 AND "
                       "sealed_record IS NULL");
        fill.Bind(1, order.sealedRecord).Bind(2, order.recordKey);
        if (Result<void> filled = fill.Run(); !filled) return filled.AsFailure();
      }
      order.orderId = known.Text(0);
      return Added::known;
    }
    if (Result<void> outcome = known.Outcome(); !outcome) return outcome.AsFailure();
  }

  auto taken = [&](const std::string& id) -> Result<bool> {
    Statement find(database_, "SELECT 1 FROM orders WHERE order_id = ?1");
    find.Bind(1, id);
    const bool found = find.Step();
    if (Result<void> outcome = find.Outcome(); !outcome) return outcome.AsFailure();
    return found;
  };
  if (!order.orderId.empty()) {
    const Result<bool> conflict = taken(order.orderId);
    if (!conflict) return conflict.AsFailure();
    if (*conflict) return Added::conflict;
  } else {
    for (std::size_t digits = 12;; digits += 4) {
      if (digits > order.recordKey.size()) return Failure{"no free name for a record"};
      order.orderId = "H-" + order.recordKey.substr(0, digits);
      const Result<bool> used = taken(order.orderId);
      if (!used) return used.AsFailure();
      if (!*used) break;
    }
  }

  std::string placeholders;
  for (int i = 1; i <= kFactColumnCount + static_cast<int>(kOrderFields); ++i) {
    placeholders += (i > 1 ? ", ?" : "?") + std::to_string(i);
  }
  Statement insert(database_,
                   "INSERT INTO orders (" + ColumnList("") + ") VALUES (" + placeholders + ")");
  BindOrder(insert, order);
  if (Result<void> inserted = insert.Run(); !inserted) return inserted.AsFailure();
  Statement pending(database_,
                    "INSERT INTO status_changes (order_id, status, changed_at, note) VALUES "
                    "(?1, 'pending', ?2, 'imported')");
  pending.Bind(1, order.orderId).Bind(2, order.importedAt);
  if (Result<void> inserted = pending.Run(); !inserted) return inserted.AsFailure();
  return Added::added;
}

Result<std::optional<LedgerOrder>> Ledger::Find(std::string_view orderId) {
  Statement find(database_, SelectOrders() + " WHERE o.order_id = ?1");
  find.Bind(1, orderId);
  if (find.Step()) return std::optional<LedgerOrder>(ReadOrder(find));
  if (Result<void> outcome = find.Outcome(); !outcome) return outcome.AsFailure();
  return std::optional<LedgerOrder>();
}

Result<std::vector<StatusChange>> Ledger::History(std::string_view orderId) {
  Statement history(database_,
                    "SELECT status, changed_at, note FROM status_changes WHERE order_id = ?1 "
                    "ORDER BY change_id");
  history.Bind(1, orderId);
  std::vector<StatusChange> changes;
  while (history.Step()) {
    changes.push_back({history.Text(0), history.Text(1), history.Text(2)});
  }
  if (Result<void> outcome = history.Outcome(); !outcome) return outcome.AsFailure();
  return changes;
}

Result<void> Ledger::ChangeStatus(std::string_view orderId, std::string_view status,
                                  std::string_view at, std::string_view note) {
  Statement change(database_,
                   "INSERT INTO status_changes (order_id, status, changed_at, note) "
                   "SELECT order_id, ?2, ?3, ?4 FROM orders WHERE order_id = ?1");
  change.Bind(1, orderId).Bind(2, status).Bind(3, at).Bind(4, note);
  return change.Run();
}

Result<void> Ledger::EachOrder(const OrderFilter& filter,
                               const std::function<void(const LedgerOrder&)>& take) {
  Statement select(database_, SelectOrders() + FilterClause(filter) +
                                  " ORDER BY o.ordered_at IS NULL, o.ordered_at, o.order_id");
  BindFilter(select, filter);
  while (select.Step()) take(ReadOrder(select));
  return select.Outcome();
}

Result<std::vector<ReportLine>> Ledger::Report(ReportBy by, const OrderFilter& filter) {
  std::string key;
  switch (by) {
    case ReportBy::day:
      key = "COALESCE(o.order_date, 'undated')";
      break;
    case ReportBy::item:
      key = "TRIM(COALESCE(o.item || ' ', '') || o.description)";
      break;
    case ReportBy::method:
      // Named below, where a check is told from a company check.
      key =
          "o.method || CASE WHEN o.method = 'C' AND o.holder_kind = 'B' THEN char(31) || 'B' "
          "ELSE '' END";
      break;
    case ReportBy::status:
      key = "s.status";
      break;
  }
  Statement report(database_,
                   "SELECT " + key +
                       ", o.currency, COUNT(*), COALESCE(SUM(o.amount_cents), 0), "
                       "SUM(o.amount_cents IS NULL) FROM orders AS o JOIN order_status AS s ON "
                       "s.order_id = o.order_id" +
                       FilterClause(filter) + " GROUP BY 1, 2");
  BindFilter(report, filter);
  std::map<std::pair<std::string, std::string>, ReportLine> lines;
  while (report.Step()) {
    std::string name = report.Text(0);
    if (by == ReportBy::method) {
      const std::size_t mark = name.find('\x1f');
      name = MethodName(name.substr(0, mark),
                        mark == std::string::npos ? std::string() : name.substr(mark + 1));
    }
    ReportLine& line = lines[{name, report.Text(1)}];
    line.key = name;
    line.currency = report.Text(1);
    line.orders += report.Integer(2);
    line.cents += report.Integer(3);
    line.unpriced += report.Integer(4);
  }
  if (Result<void> outcome = report.Outcome(); !outcome) return outcome.AsFailure();
  std::vector<ReportLine> sorted;
  for (auto& [key, line] : lines) sorted.push_back(std::move(line));
  if (by == ReportBy::status) {
    std::stable_sort(sorted.begin(), sorted.end(), [](const ReportLine& a, const ReportLine& b) {
      return StatusRank(a.key) < StatusRank(b.key);
    });
  }
  return sorted;
}

}  // namespace tallypay
