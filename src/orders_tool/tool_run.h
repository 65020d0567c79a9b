// One run of tallypay-orders as its commands share it: the parsed options, the files and
// streams, the secret key once loaded, reading order files line by line with their sealed
// records opened, the ledger it names, and the exit status that the worst problem sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "orders/order_file.h"
#include "orders_tool/ledger.h"
#include "orders_tool/order_keys.h"
#include "orders_tool/orders_tool.h"
#include "platform/files.h"

namespace tallypay {

enum class Format { none, csv, json };

struct ToolOptions {
  std::string_view command;
  std::string_view help;  // the command's own help, shown with a usage error
  bool wantsHelp = false;
  std::optional<std::string> keyFile;
  Format format = Format::none;
  std::optional<std::string> ledger;
  std::optional<std::string> currency;
  std::optional<std::string> note;
  std::optional<std::string> by;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::optional<std::string> status;
  std::optional<std::string> pending;
  bool reveal = false;
  bool raw = false;
  std::vector<std::string> operands;
};

// One line of an order file with its sealed record opened where a key allows: an order (its
// fields, its facts where it has them, and the exact plain line), a sealed record left shut, or
// a bad line.
struct ResolvedLine {
  enum class Kind { order, shut, bad } kind = Kind::bad;
  std::string opened;      // what a sealed record held
  OrderRecord record;      // fields view into the file's line or into opened
  std::string_view exact;  // the plain order line, CR LF included
  std::string fault;
};

// The currency of orders whose records do not name one, as the door's default.
inline constexpr std::string_view kDefaultCurrency = "USD";

class ToolRun {
 public:
  ToolRun(Files& files, const ToolSurroundings& surroundings, std::ostream& out, std::ostream& err)
      : files_(files), surroundings_(surroundings), out_(out), err_(err) {}

  [[nodiscard]] Files& TheFiles() { return files_; }
  [[nodiscard]] std::ostream& Out() { return out_; }
  [[nodiscard]] std::ostream& Err() { return err_; }
  [[nodiscard]] int Status() const { return status_; }
  [[nodiscard]] std::string Now() const;

  void Worsen(int status) { status_ = std::max(status_, status); }
  // A message on stderr that makes the exit status 2; returns that status.
  int Trouble(std::string_view message);
  // A usage error of the command: the message and the command's help; returns 2.
  int Usage(const ToolOptions& options, std::string_view message);

  // Loads --key when given; false when it could not be (reported).
  [[nodiscard]] bool LoadKey(const ToolOptions& options);
  [[nodiscard]] const OrderKeyPair* Keys() const { return keys_ ? &*keys_ : nullptr; }

  // Every line of the file to take, in pieces; false when the file could not be opened or read
  // to its end (reported). opened, when given, is told once the file is open.
  bool EachLine(const std::string& path, const OrderFileSplitter::Take& take,
                const std::function<void()>& opened = {});
  // The line with its sealed record opened when the key allows.
  void Resolve(const OrderFileLine& line, ResolvedLine& into) const;

  // The ledger the options name (--ledger, TALLYPAY_LEDGER, or ledger.sqlite beside --key), or
  // nothing (reported). create: a missing ledger is made, readable by its owner alone.
  [[nodiscard]] std::optional<Ledger> OpenLedger(const ToolOptions& options, bool create);

 private:
  Files& files_;
  const ToolSurroundings& surroundings_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<OrderKeyPair> keys_;
  int status_ = kToolSound;
};

// The commands; each returns the exit status.
int Keygen(ToolRun& run, const ToolOptions& options);
int Open(ToolRun& run, const ToolOptions& options);
int List(ToolRun& run, const ToolOptions& options);
int Export(ToolRun& run, const ToolOptions& options);
int Verify(ToolRun& run, const ToolOptions& options);
int Import(ToolRun& run, const ToolOptions& options);
int SetStatus(ToolRun& run, const ToolOptions& options);
int Pending(ToolRun& run, const ToolOptions& options);
int Show(ToolRun& run, const ToolOptions& options);
int Report(ToolRun& run, const ToolOptions& options);
int RevokeList(ToolRun& run, const ToolOptions& options);
// The door's pending online payments: the merchant's confirmation of one.
int Confirm(ToolRun& run, const ToolOptions& options);
// export without files: the ledger's orders.
int ExportLedger(ToolRun& run, const ToolOptions& options);

}  // namespace tallypay
