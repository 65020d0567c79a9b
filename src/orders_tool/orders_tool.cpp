// The merchant's commands: each reads the order files line by line (never a whole file), tells
// plain lines from sealed records, opens these with the secret key when one is given, and writes
// its rows; bad lines are reported by file and line number and make the exit code say so.
#include "orders_tool/orders_tool.h"

#include <algorithm>
#include <array>

#include "orders/order_file.h"
#include "orders_tool/order_keys.h"
#include "orders_tool/order_rows.h"

namespace tallypay {
namespace {

// A key file is one short line; anything larger is not one.
constexpr std::size_t kKeyFileLimit = 4096;
// Order files are read this much at a time, whatever their size.
constexpr std::size_t kReadPiece = 64 * 1024;

constexpr std::string_view kProgram = "tallypay-orders";

constexpr std::string_view kUsage =
    "usage: tallypay-orders COMMAND [OPTIONS] ARGUMENTS\n"
    "  keygen PUBLIC SECRET                      make a key pair: PUBLIC for the door's\n"
    "                                            TALLYPAY_ORDER_KEY, SECRET for the merchant\n"
    "  open --key SECRET FILE...                 print every order as its plain order line\n"
    "  list [--key SECRET] FILE...               one row per order, numbers masked\n"
    "  export --csv|--json [--key SECRET] FILE...  every field of every order, whole\n"
    "  verify [--key SECRET] FILE...             check every line, print the bad ones\n"
    "  COMMAND --help                            what one command does\n"
    "exit status: 0 all done and every line sound, 1 bad lines or sealed records that did not\n"
    "open, 2 a usage error or a file or key that could not be read or made\n";

struct Command {
  std::string_view name;
  std::string_view help;
};

constexpr std::array<Command, 5> kCommands = {{
    {"keygen",
     "usage: tallypay-orders keygen PUBLIC SECRET\n"
     "Makes a new key pair. PUBLIC goes to the door (TALLYPAY_ORDER_KEY=PUBLIC), which seals\n"
     "every order to it; SECRET opens the sealed orders and is created readable by its owner\n"
     "only. Neither file may exist already: a key file is never replaced. Keep SECRET, and a\n"
     "copy of it, away from the BBS machine: without it no sealed order can be opened.\n"},
    {"open",
     "usage: tallypay-orders open --key SECRET FILE...\n"
     "Prints every order of the order files as the exact plain line the door writes without a\n"
     "key (25 quoted fields, CR LF): sealed records opened, plain lines passed through. A line\n"
     "that is neither, or a record that does not open with SECRET, is reported by its line\n"
     "number on stderr and left out.\n"},
    {"list",
     "usage: tallypay-orders list [--key SECRET] FILE...\n"
     "Prints one tab-separated row per order: file and line, date, seller, method, amount,\n"
     "name, the numbers masked (a card's first six and last four digits; an account, routing,\n"
     "licence or social security number's last four) and the item. Sealed records are listed\n"
     "only with the secret key.\n"},
    {"export",
     "usage: tallypay-orders export --csv|--json [--key SECRET] FILE...\n"
     "Writes the 25 fields of every order, whole and under their names, to stdout: CSV with a\n"
     "heading row and CR LF line ends, or a JSON array of objects, in UTF-8. Sealed records\n"
     "need the secret key.\n"},
    {"verify",
     "usage: tallypay-orders verify [--key SECRET] FILE...\n"
     "Checks that every line is 25 quoted fields ended by CR LF or a sealed record of the right\n"
     "form (with SECRET: one that opens to such a line), prints the bad ones as FILE:LINE and\n"
     "what is wrong, then one summary line per file. Exit status 0 only when all are sound.\n"},
}};

enum class Format { none, csv, json };

struct Options {
  std::string_view command;
  bool help = false;
  std::optional<std::string> keyFile;
  Format format = Format::none;
  std::vector<std::string> operands;
};

const Command* FindCommand(std::string_view name) {
  const auto* found = std::find_if(kCommands.begin(), kCommands.end(),
                                   [&](const Command& c) { return c.name == name; });
  return found == kCommands.end() ? nullptr : found;
}

// The options of a command, or the usage error.
std::variant<Options, std::string> ParseOptions(std::string_view command,
                                                const std::vector<std::string>& arguments) {
  Options options;
  options.command = command;
  bool operandsOnly = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (operandsOnly || argument == "-" || !argument.starts_with('-')) {
      options.operands.push_back(argument);
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if ((argument == "--key" || argument.starts_with("--key=")) && command != "keygen") {
      if (options.keyFile) return std::string("--key is given twice");
      if (argument == "--key") {
        if (i + 1 == arguments.size()) return std::string("--key needs the secret key file");
        options.keyFile = arguments[++i];
      } else {
        options.keyFile = argument.substr(6);
      }
    } else if ((argument == "--csv" || argument == "--json") && command == "export") {
      const Format format = argument == "--csv" ? Format::csv : Format::json;
      if (options.format != Format::none && options.format != format) {
        return std::string("export takes one of --csv and --json");
      }
      options.format = format;
    } else {
      return "unknown option for " + std::string(command) + ": " + argument;
    }
  }
  if (options.help) return options;
  if (command == "keygen") {
    if (options.operands.size() != 2) return std::string("keygen needs PUBLIC and SECRET");
    if (options.operands[0] == options.operands[1]) {
      return std::string("PUBLIC and SECRET must be two files");
    }
    return options;
  }
  if (command == "open" && !options.keyFile) return std::string("open needs --key SECRET");
  if (command == "export" && options.format == Format::none) {
    return std::string("export needs --csv or --json");
  }
  if (options.operands.empty()) return std::string(command) + " needs at least one FILE";
  return options;
}

// One line of an order file with its sealed record opened where a key allows: an order (its
// fields and the exact plain line), a sealed record left shut, or a bad line.
struct Resolved {
  enum class Kind { order, shut, bad } kind = Kind::bad;
  std::string opened;  // the plain line a sealed record held
  OrderRecord record;  // fields view into the file's line or into opened
  std::string_view exact;
  std::string fault;
};

void Resolve(const OrderFileLine& line, const OrderKeyPair* keys, Resolved& into) {
  into.record = ReadOrderRecord(line);
  switch (into.record.kind) {
    case RecordKind::bad:
      into.kind = Resolved::Kind::bad;
      into.fault = into.record.fault;
      return;
    case RecordKind::plain:
      into.kind = Resolved::Kind::order;
      into.exact = line.bytes;
      return;
    case RecordKind::sealed:
      break;
  }
  if (keys == nullptr) {
    into.kind = Resolved::Kind::shut;
    return;
  }
  std::optional<std::string> opened = OpenSealedBox(into.record.box, *keys);
  if (!opened) {
    into.kind = Resolved::Kind::bad;
    into.fault = "a sealed record that does not open with this key";
    return;
  }
  into.opened = std::move(*opened);
  into.record = ReadOpenedLine(into.opened);
  if (into.record.kind != RecordKind::plain) {
    into.kind = Resolved::Kind::bad;
    into.fault = into.record.fault;
    return;
  }
  into.kind = Resolved::Kind::order;
  into.exact = into.opened;
}

class ToolRun {
 public:
  ToolRun(Files& files, std::ostream& out, std::ostream& err)
      : files_(files), out_(out), err_(err) {}

  int Run(const Options& options) {
    if (options.command == "keygen") return Keygen(options.operands[0], options.operands[1]);
    if (options.keyFile && !LoadKey(*options.keyFile)) return kToolTrouble;
    const OrderKeyPair* keys = keys_ ? &*keys_ : nullptr;

    if (options.command == "list") out_ << ListHeading();
    if (options.format == Format::csv) out_ << CsvHeading();
    if (options.format == Format::json) out_ << "[";
    bool firstObject = true;

    for (const std::string& path : options.operands) {
      Counts counts;
      const bool read = EachLine(path, [&](const OrderFileLine& line) {
        Resolved resolved;
        Resolve(line, keys, resolved);
        const std::string where = path + ":" + std::to_string(line.number);
        if (resolved.kind == Resolved::Kind::bad) {
          ++counts.bad;
          (options.command == "verify" ? out_ : err_) << where << ": " << resolved.fault << "\n";
          Worsen(kToolBadRecords);
          return;
        }
        ++(resolved.kind == Resolved::Kind::shut || !resolved.opened.empty() ? counts.sealed
                                                                             : counts.plain);
        if (options.command == "verify") return;
        if (resolved.kind == Resolved::Kind::shut) {
          if (options.command == "list") {
            out_ << where << "\tsealed: give --key to list it\n";
          } else {
            err_ << where << ": a sealed record: give --key to " << options.command << " it\n";
            Worsen(kToolBadRecords);
          }
          return;
        }
        const OrderFields& fields = resolved.record.fields;
        if (options.command == "open") {
          out_ << resolved.exact;
        } else if (options.command == "list") {
          out_ << ListRow(where, fields);
        } else if (options.format == Format::csv) {
          out_ << CsvRow(fields);
        } else {
          out_ << (firstObject ? "\n" : ",\n") << JsonObject(fields);
          firstObject = false;
        }
      });
      if (options.command == "verify" && read) {
        out_ << path << ": " << counts.Lines() << (counts.Lines() == 1 ? " line: " : " lines: ")
             << counts.plain << " plain, " << counts.sealed << " sealed, " << counts.bad
             << " bad\n";
      }
    }
    if (options.format == Format::json) out_ << "\n]\n";
    out_.flush();
    return status_;
  }

 private:
  struct Counts {
    std::uint64_t plain = 0;
    std::uint64_t sealed = 0;
    std::uint64_t bad = 0;
    [[nodiscard]] std::uint64_t Lines() const { return plain + sealed + bad; }
  };

  void Worsen(int status) { status_ = std::max(status_, status); }

  void Trouble(std::string_view message) {
    err_ << kProgram << ": " << message << "\n";
    Worsen(kToolTrouble);
  }

  // False when the file could not be read to its end (reported).
  bool EachLine(const std::string& path, const OrderFileSplitter::Take& take) {
    FileResult<std::unique_ptr<FileReader>> reader = files_.OpenReader(path);
    if (!reader) {
      Trouble(reader.Error().detail);
      return false;
    }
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

  bool LoadKey(const std::string& path) {
    const FileResult<std::string> content = files_.ReadWhole(path, kKeyFileLimit);
    if (!content) {
      Trouble(content.Error().detail);
      return false;
    }
    auto parsed = ParseSecretKeyFile(*content);
    if (auto* failure = std::get_if<std::string>(&parsed)) {
      Trouble(path + ": not a secret order key: " + *failure);
      return false;
    }
    keys_ = std::get<OrderKeyPair>(parsed);
    return true;
  }

  int Keygen(const std::string& publicPath, const std::string& secretPath) {
    // Both names are checked before either file is made, so that a refusal makes nothing.
    for (const std::string& path : {publicPath, secretPath}) {
      if (files_.Exists(path)) {
        Trouble(path + " exists already: keygen never replaces a key file");
        return status_;
      }
      if (const Result<void, FileFault> writable = files_.CanAppend(path); !writable) {
        Trouble(path + ": cannot be created: " + writable.Error().detail);
        return status_;
      }
    }
    const std::optional<OrderKeyPair> keys = MakeOrderKeyPair();
    if (!keys) {
      Trouble("the crypto library cannot start");
      return status_;
    }
    // The secret file first: a public key whose secret half was never saved would seal orders
    // that nobody can open.
    if (const Result<void, FileFault> made = files_.CreateNew(
            secretPath, KeyFileText(keys->secretKey, kSecretKeyPrefix), Privacy::ownerOnly);
        !made) {
      Trouble(secretPath + ": cannot be created: " + made.Error().detail);
      return status_;
    }
    if (const Result<void, FileFault> made = files_.CreateNew(
            publicPath, KeyFileText(keys->publicKey, kPublicKeyPrefix), Privacy::shared);
        !made) {
      Trouble(publicPath + ": cannot be created: " + made.Error().detail + "; " + secretPath +
              " was made without it: remove it before making a new pair");
      return status_;
    }
    out_ << publicPath << ": the public key: give it to the door as TALLYPAY_ORDER_KEY\n"
         << secretPath
         << ": the secret key: keep it, and a copy of it, away from the BBS machine;\n"
            "  without it no order sealed to the public key can be opened\n";
    return status_;
  }

  Files& files_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<OrderKeyPair> keys_;
  int status_ = kToolSound;
};

}  // namespace

int RunOrdersTool(Files& files, std::ostream& out, std::ostream& err,
                  const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    err << kUsage;
    return kToolTrouble;
  }
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h" || first == "help") {
    out << kUsage;
    return kToolSound;
  }
  if (first == "--version") {
    out << kProgram << " " << TALLYPAY_VERSION << "\n";
    return kToolSound;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    err << kProgram << ": unknown command " << first << "\n" << kUsage;
    return kToolTrouble;
  }
  auto parsed = ParseOptions(command->name, arguments);
  if (auto* usage = std::get_if<std::string>(&parsed)) {
    err << kProgram << ": " << *usage << "\n" << command->help;
    return kToolTrouble;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    out << command->help;
    return kToolSound;
  }
  return ToolRun(files, out, err).Run(options);
}

}  // namespace tallypay
