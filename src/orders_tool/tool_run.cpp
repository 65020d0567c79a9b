// What every command of tallypay-orders shares: messages and the exit status, the secret key,
// order files read line by line with their records opened, and finding and opening the ledger.
#include "orders_tool/tool_run.h"

#include <cerrno>
#include <filesystem>

namespace tallypay {
namespace {

// A key file is one short line; anything larger is not one.
constexpr std::size_t kKeyFileLimit = 4096;
// Order files are read this much at a time, whatever their size.
constexpr std::size_t kReadPiece = 64 * 1024;

constexpr std::string_view kProgram = "tallypay-orders";
constexpr std::string_view kLedgerVariable = "TALLYPAY_LEDGER";
constexpr std::string_view kLedgerBesideKey = "ledger.sqlite";
// The first bytes of every SQLite database file.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

}  // namespace

std::string ToolRun::Now() const {
  return surroundings_.now ? surroundings_.now() : "1970-01-01T00:00:00+00:00";
}

int ToolRun::Trouble(std::string_view message) {
  err_ << kProgram << ": " << message << "\n";
  Worsen(kToolTrouble);
  return kToolTrouble;
}

int ToolRun::Usage(const ToolOptions& options, std::string_view message) {
  err_ << kProgram << ": " << message << "\n" << options.help;
  Worsen(kToolTrouble);
  return kToolTrouble;
}

bool ToolRun::LoadKey(const ToolOptions& options) {
  if (!options.keyFile) return true;
  const std::string& path = *options.keyFile;
  const FileResult<std::string> content = files_.ReadWhole(path, kKeyFileLimit);
  if (!content) {
    Trouble(content.Error().detail);
    return false;
  }
  const Result<OrderKeyPair> parsed = ParseSecretKeyFile(*content);
  if (!parsed) {
    Trouble(path + ": not a secret order key: " + parsed.Error());
    return false;
  }
  keys_ = *parsed;
  return true;
}

bool ToolRun::EachLine(const std::string& path, const OrderFileSplitter::Take& take,
                       const std::function<void()>& opened) {
  FileResult<std::unique_ptr<FileReader>> reader = files_.OpenReader(path);
  if (!reader) {
    Trouble(reader.Error().detail);
    return false;
  }
  if (opened) opened();
  OrderFileSplitter splitter(take);
  std::vector<char> buffer(kReadPiece);
  for (;;) {
    const FileResult<std::size_t> got = (*reader)->Read(buffer);
    if (!got) {
      Trouble(got.Error().detail);
      return false;
    }
    if (*got == 0) break;
    splitter.Feed(std::string_view(buffer.data(), *got));
  }
  splitter.Finish();
  return true;
}

void ToolRun::Resolve(const OrderFileLine& line, ResolvedLine& into) const {
  into.record = ReadOrderRecord(line);
  switch (into.record.kind) {
    case RecordKind::bad:
      into.kind = ResolvedLine::Kind::bad;
      into.fault = into.record.fault;
      return;
    case RecordKind::plain:
      into.kind = ResolvedLine::Kind::order;
      into.exact = line.bytes;
      return;
    case RecordKind::sealed:
      break;
  }
  if (!keys_) {
    into.kind = ResolvedLine::Kind::shut;
    return;
  }
  std::optional<std::string> opened = OpenSealedBox(into.record.box, *keys_);
  if (!opened) {
    into.kind = ResolvedLine::Kind::bad;
    into.fault = "a sealed record that does not open with this key";
    return;
  }
  const int version = into.record.sealedVersion;
  into.opened = std::move(*opened);
  into.record = ReadOpenedRecord(into.opened, version);
  into.record.sealedVersion = version;
  if (into.record.kind != RecordKind::plain) {
    into.kind = ResolvedLine::Kind::bad;
    into.fault = into.record.fault;
    return;
  }
  into.kind = ResolvedLine::Kind::order;
  into.exact = std::string_view(into.opened).substr(0, into.opened.find('\n') + 1);
}

std::optional<Ledger> ToolRun::OpenLedger(const ToolOptions& options, bool create) {
  std::string path;
  std::optional<std::string> fromEnvironment;
  if (surroundings_.environment) {
    fromEnvironment = surroundings_.environment(std::string(kLedgerVariable));
  }
  if (options.ledger) {
    path = *options.ledger;
  } else if (fromEnvironment && !fromEnvironment->empty()) {
    path = *fromEnvironment;
  } else if (options.keyFile) {
    path = (std::filesystem::path(*options.keyFile).parent_path() / kLedgerBesideKey).string();
  } else {
    Trouble("which ledger? give --ledger PATH, set TALLYPAY_LEDGER, or give --key SECRET for " +
            std::string(kLedgerBesideKey) + " beside the secret key");
    return std::nullopt;
  }

  // Looked at through the files before the database library opens it: a FIFO or a device is
  // never opened, and a file that is no database is refused without a byte of it changed.
  FileResult<std::string> start = files_.ReadAt(path, 0, kSqliteHeader.size());
  if (!start && start.Error().kind == FileFaultKind::notOpened && start.Error().error == ENOENT) {
    if (!create) {
      Trouble(path + ": no ledger there yet (import orders to make it)");
      return std::nullopt;
    }
    // Made empty and readable by the merchant alone; the database keeps its mode for its
    // companion files.
    if (Result<void, FileFault> made = files_.CreateNew(path, "", Privacy::ownerOnly); !made) {
      if (made.Error().error != EEXIST) {
        Trouble(path + ": cannot create the ledger: " + made.Error().detail);
        return std::nullopt;
      }
    }
    start = files_.ReadAt(path, 0, kSqliteHeader.size());
    if (!start && start.Error().error == ENOENT) {
      Trouble(path + ": a symbolic link to a file that does not exist: not made a ledger");
      return std::nullopt;
    }
  }
  if (!start) {
    Trouble(start.Error().detail);
    return std::nullopt;
  }
  if (!start->empty() && !std::string_view(*start).starts_with(kSqliteHeader)) {
    Trouble(path + " is not an SQLite database, so no ledger: nothing was changed");
    return std::nullopt;
  }
  Result<Ledger> ledger =
      Ledger::Open(path, create ? Ledger::Opening::createMissing : Ledger::Opening::existing);
  if (!ledger) {
    Trouble(ledger.Error());
    return std::nullopt;
  }
  return std::move(*ledger);
}

}  // namespace tallypay
