// The merchant's commands as one table (name, help, the options each takes, what it runs) and
// the command line read against it. A new command is one more row and its function.
#include "orders_tool/orders_tool.h"

#include <algorithm>
#include <array>

#include "orders_tool/ledger.h"
#include "orders_tool/order_rows.h"
#include "orders_tool/tool_run.h"

namespace tallypay {
namespace {

constexpr std::string_view kProgram = "tallypay-orders";

// The options a command may take.
enum OptionBit : unsigned {
  kKeyOption = 1u << 0,
  kFormatOption = 1u << 1,
  kLedgerOption = 1u << 2,
  kCurrencyOption = 1u << 3,
  kNoteOption = 1u << 4,
  kRevealOption = 1u << 5,
  kRawOption = 1u << 6,
  kByOption = 1u << 7,
  kSinceOption = 1u << 8,
  kUntilOption = 1u << 9,
  kStatusOption = 1u << 10,
  kPendingOption = 1u << 11,
};

struct ValueOption {
  std::string_view name;
  unsigned bit;
  std::optional<std::string> ToolOptions::*member;
  std::string_view what;  // what the value is, for a usage error
};

constexpr std::array<ValueOption, 9> kValueOptions = {{
    {"--key", kKeyOption, &ToolOptions::keyFile, "the secret key file"},
    {"--ledger", kLedgerOption, &ToolOptions::ledger, "the ledger file"},
    {"--currency", kCurrencyOption, &ToolOptions::currency, "a currency code such as USD"},
    {"--note", kNoteOption, &ToolOptions::note, "the note's text"},
    {"--by", kByOption, &ToolOptions::by, "day, item, method or status"},
    {"--since", kSinceOption, &ToolOptions::since, "a date YYYY-MM-DD"},
    {"--until", kUntilOption, &ToolOptions::until, "a date YYYY-MM-DD"},
    {"--status", kStatusOption, &ToolOptions::status,
     "pending, charged, declined, refunded or void"},
    {"--pending", kPendingOption, &ToolOptions::pending, "the door's PENDING.DAT"},
}};

struct Command {
  std::string_view name;
  std::string_view summary;  // its lines in the program's usage
  std::string_view help;
  unsigned options;
  int (*run)(ToolRun&, const ToolOptions&);
  // The operands it takes: at least, at most.
  std::size_t fewestOperands;
  std::size_t mostOperands;
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

constexpr std::array<Command, 12> kCommands = {{
    {"keygen",
     "  keygen PUBLIC SECRET                     make a key pair: PUBLIC for the door's\n"
     "                                           TALLYPAY_ORDER_KEY, SECRET for the merchant\n",
     "usage: tallypay-orders keygen PUBLIC SECRET\n"
     "Makes a new key pair. PUBLIC goes to the door (TALLYPAY_ORDER_KEY=PUBLIC), which seals\n"
     "every order to it; SECRET opens the sealed orders and is created readable by its owner\n"
     "only. Neither name may be taken already (not even by a link): a key file is never\n"
     "replaced. Keep SECRET, and a copy of it, away from the BBS machine: without it no sealed\n"
     "order can be opened.\n",
     0, Keygen, 2, 2},
    {"open",
     "  open --key SECRET [--raw] FILE...        print every order as its plain order line\n",
     "usage: tallypay-orders open --key SECRET [--raw] FILE...\n"
     "Prints every order of the order files as the plain line the door writes without a key\n"
     "(25 quoted fields, CR LF): sealed records opened, plain lines passed through. The text is\n"
     "made safe for a terminal: code page 437 is written as UTF-8, and control bytes and\n"
     "backslashes as \\xNN. --raw writes the exact bytes instead, for a program to read. A line\n"
     "that is neither, or a record that does not open with SECRET, is reported by its line\n"
     "number on stderr and left out.\n",
     kKeyOption | kRawOption, Open, 1, kAny},
    {"list", "  list [--key SECRET] FILE...              one row per order, numbers masked\n",
     "usage: tallypay-orders list [--key SECRET] [--currency CODE] FILE...\n"
     "Prints one tab-separated row per order: file and line, order number, date (a sealed\n"
     "record's time), seller, method, amount (15.00 USD), name, the numbers masked (a card's\n"
     "first six and last four digits; an account, routing, licence or social security number's\n"
     "last four) and the item. Sealed records are listed only with the secret key. --currency\n"
     "names the currency of orders whose records do not carry one (default USD).\n",
     kKeyOption | kCurrencyOption, List, 1, kAny},
    {"export",
     "  export --csv|--json [--key SECRET] [FILE...]\n"
     "                                           every order of the files, or of the ledger\n",
     "usage: tallypay-orders export --csv|--json [--key SECRET] FILE...\n"
     "       tallypay-orders export --csv|--json [--key SECRET] [--ledger LEDGER]\n"
     "With FILEs: writes the 25 fields of every order of the files, whole and under their\n"
     "names, to stdout: CSV with a heading row and CR LF line ends, or a JSON array of objects,\n"
     "in UTF-8. Sealed records need the secret key.\n"
     "Without FILEs: every order of the ledger with its order number, status, time (ISO 8601),\n"
     "user, amount as a decimal number and currency, and its fields; the numbers masked, or\n"
     "whole with the secret key.\n"
     "CSV cells beginning with = + - @, a tab or a CR are written after an apostrophe, so that\n"
     "no spreadsheet takes them for a formula.\n",
     kKeyOption | kFormatOption | kLedgerOption, Export, 0, kAny},
    {"verify", "  verify [--key SECRET] FILE...            check every line, print the bad ones\n",
     "usage: tallypay-orders verify [--key SECRET] FILE...\n"
     "Checks that every line is 25 quoted fields ended by CR LF or a sealed record of the right\n"
     "form (with SECRET: one that opens to such a line), with no control byte in its fields,\n"
     "prints the bad ones as FILE:LINE and what is wrong, then one summary line per file. Exit\n"
     "status 0 only when all are sound.\n",
     kKeyOption, Verify, 1, kAny},
    {"import",
     "  import [--key SECRET] FILE...            add the orders of the files to the ledger\n",
     "usage: tallypay-orders import [--key SECRET] [--ledger LEDGER] [--currency CODE] FILE...\n"
     "Adds every order of the order files to the ledger (made on first use), each pending, in\n"
     "one transaction. A record already in the ledger is recognised and added only once, so a\n"
     "file may be imported again as it grows. Damaged lines, and sealed records without the\n"
     "key, are reported by line number and left out (exit status 1); import them later. Plain\n"
     "lines carry no order number and are named H- and hex digits; with the key, the ledger\n"
     "keeps them sealed to it. --currency names the currency of orders whose records do not\n"
     "carry one (default USD).\n",
     kKeyOption | kLedgerOption | kCurrencyOption, Import, 1, kAny},
    {"status",
     "  status ORDER charged|declined|refunded|void [--note TEXT]\n"
     "                                           record what became of an order\n",
     "usage: tallypay-orders status ORDER charged|declined|refunded|void [--note TEXT]\n"
     "                              [--ledger LEDGER | --key SECRET]\n"
     "Records the order's new status with the time and the note; its earlier statuses stay in\n"
     "its history.\n",
     kLedgerOption | kKeyOption | kNoteOption, SetStatus, 2, 2},
    {"pending", "  pending                                  the orders still pending\n",
     "usage: tallypay-orders pending [--ledger LEDGER | --key SECRET]\n"
     "Prints a tab-separated row for every order whose status is still pending: order, time,\n"
     "node, user number and name, method, amount, name and item.\n",
     kLedgerOption | kKeyOption, Pending, 0, 0},
    {"show",
     "  show ORDER [--reveal --key SECRET]       one order, its history, its whole fields\n",
     "usage: tallypay-orders show ORDER [--reveal --key SECRET] [--ledger LEDGER]\n"
     "Prints one order of the ledger with its facts, numbers masked, and its history of\n"
     "statuses. --reveal --key SECRET adds its whole fields, opened from its sealed record.\n",
     kLedgerOption | kKeyOption | kRevealOption, Show, 1, 1},
    {"report",
     "  report --by day|item|method|status [--since DATE] [--until DATE]\n"
     "                                           counts and totals\n",
     "usage: tallypay-orders report --by day|item|method|status [--since DATE] [--until DATE]\n"
     "                              [--status STATUS] [--ledger LEDGER | --key SECRET]\n"
     "Prints the number of orders and their total amount for each day, item, method or status,\n"
     "then the totals, one line per currency. DATEs (YYYY-MM-DD, both included) choose the\n"
     "orders by their own date; --status takes the orders of that status only.\n",
     kLedgerOption | kKeyOption | kByOption | kSinceOption | kUntilOption | kStatusOption, Report,
     0, 0},
    {"revoke-list", "  revoke-list [--since DATE]               the upgrades to take back\n",
     "usage: tallypay-orders revoke-list [--since DATE] [--ledger LEDGER | --key SECRET]\n"
     "Prints the declined and refunded orders (with --since, those so marked on DATE or later)\n"
     "with what the sysop takes back: node, user number and name, item, level and minutes.\n",
     kLedgerOption | kKeyOption | kSinceOption, RevokeList, 0, 0},
    {"confirm",
     "  confirm ORDER [--pending FILE]           an online payment has come in by hand\n",
     "usage: tallypay-orders confirm ORDER [--pending FILE]\n"
     "Tells the door that the money of an online payment it keeps pending has come in (a bank\n"
     "transfer or PayPal.me payment made with the order number in its note): the door records\n"
     "the order and upgrades the caller at the caller's next visit. FILE is the door's\n"
     "PENDING.DAT, by default the one in the current directory; run it as the door's user.\n",
     kPendingOption, Confirm, 1, 1},
}};

std::string ProgramUsage() {
  std::string usage = "usage: tallypay-orders COMMAND [OPTIONS] ARGUMENTS\n";
  for (const Command& command : kCommands) usage += command.summary;
  usage +=
      "  COMMAND --help                           what one command does\n"
      "The ledger is --ledger LEDGER, else $TALLYPAY_LEDGER, else ledger.sqlite beside the\n"
      "secret key given with --key (which the ledger's commands all take for that).\n"
      "exit status: 0 all done and every line sound, 1 bad lines or sealed records that did not\n"
      "open, 2 a usage error or a file, key or ledger that could not be used\n";
  return usage;
}

const Command* FindCommand(std::string_view name) {
  const auto* found = std::find_if(kCommands.begin(), kCommands.end(),
                                   [&](const Command& c) { return c.name == name; });
  return found == kCommands.end() ? nullptr : found;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// What is wrong with an option's value, or nothing.
std::optional<std::string> ValueFault(const ValueOption& option, const std::string& value) {
  const std::string_view name = option.name;
  if (name == "--since" || name == "--until") {
    if (!IsIsoDate(value)) return std::string(name) + " needs a date YYYY-MM-DD";
  } else if (name == "--by") {
    if (!OneOf(value, {"day", "item", "method", "status"})) {
      return std::string("--by takes day, item, method or status");
    }
  } else if (name == "--status") {
    if (std::find(kOrderStatuses.begin(), kOrderStatuses.end(), value) == kOrderStatuses.end()) {
      return std::string("--status takes pending, charged, declined, refunded or void");
    }
  } else if (name == "--currency") {
    if (value.size() != 3 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      return std::string("--currency needs a code of three capitals, such as USD");
    }
  }
  return std::nullopt;
}

// The options of a command, or the usage error.
Result<ToolOptions> ParseOptions(const Command& command,
                                 const std::vector<std::string>& arguments) {
  ToolOptions options;
  options.command = command.name;
  options.help = command.help;
  bool operandsOnly = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (operandsOnly || argument == "-" || !argument.starts_with('-')) {
      options.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      operandsOnly = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      options.wantsHelp = true;
      continue;
    }
    const std::string unknown = "unknown option for " + std::string(command.name) + ": " + argument;
    if (argument == "--csv" || argument == "--json") {
      if ((command.options & kFormatOption) == 0) return Failure{unknown};
      const Format format = argument == "--csv" ? Format::csv : Format::json;
      if (options.format != Format::none && options.format != format) {
        return Failure{"export takes one of --csv and --json"};
      }
      options.format = format;
      continue;
    }
    if (argument == "--reveal" || argument == "--raw") {
      const unsigned bit = argument == "--reveal" ? kRevealOption : kRawOption;
      if ((command.options & bit) == 0) return Failure{unknown};
      (argument == "--reveal" ? options.reveal : options.raw) = true;
      continue;
    }
    const auto* option =
        std::find_if(kValueOptions.begin(), kValueOptions.end(), [&](const ValueOption& candidate) {
          return argument == candidate.name ||
                 argument.starts_with(std::string(candidate.name) + "=");
        });
    if (option == kValueOptions.end() || (command.options & option->bit) == 0) {
      return Failure{unknown};
    }
    std::optional<std::string>& value = options.*option->member;
    if (value) return Failure{std::string(option->name) + " is given twice"};
    if (argument == option->name) {
      if (i + 1 == arguments.size()) {
        return Failure{std::string(option->name) + " needs " + std::string(option->what)};
      }
      value = arguments[++i];
    } else {
      value = argument.substr(option->name.size() + 1);
    }
    if (std::optional<std::string> fault = ValueFault(*option, *value)) return Failure{*fault};
  }
  if (options.wantsHelp) return options;

  const std::size_t count = options.operands.size();
  if (command.name == "keygen") {
    if (count != 2) return Failure{"keygen needs PUBLIC and SECRET"};
    if (options.operands[0] == options.operands[1]) {
      return Failure{"PUBLIC and SECRET must be two files"};
    }
    return options;
  }
  if (command.name == "open" && !options.keyFile) return Failure{"open needs --key SECRET"};
  if (command.name == "export") {
    if (options.format == Format::none) return Failure{"export needs --csv or --json"};
    if (count > 0 && options.ledger) {
      return Failure{"export reads the FILEs or the ledger, not both"};
    }
  }
  if (command.name == "status") {
    if (count != 2) return Failure{"status needs ORDER and the new status"};
    if (!OneOf(options.operands[1], {"charged", "declined", "refunded", "void"})) {
      return Failure{"the new status is charged, declined, refunded or void"};
    }
    return options;
  }
  if (command.name == "show" && options.reveal && !options.keyFile) {
    return Failure{"--reveal needs --key SECRET"};
  }
  if (command.name == "report" && !options.by) {
    return Failure{"report needs --by day, item, method or status"};
  }
  if (count < command.fewestOperands) {
    return Failure{std::string(command.name) +
                   (command.fewestOperands == 1 && command.mostOperands == 1
                        ? " needs ORDER"
                        : " needs at least one FILE")};
  }
  if (count > command.mostOperands) {
    return Failure{std::string(command.name) +
                   " takes no more arguments: " + options.operands[command.mostOperands]};
  }
  return options;
}

}  // namespace

int RunOrdersTool(Files& files, const ToolSurroundings& surroundings, std::ostream& out,
                  std::ostream& err, const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    err << ProgramUsage();
    return kToolTrouble;
  }
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h" || first == "help") {
    out << ProgramUsage();
    return kToolSound;
  }
  if (first == "--version") {
    out << kProgram << " " << TALLYPAY_VERSION << "\n";
    return kToolSound;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    err << kProgram << ": unknown command " << first << "\n" << ProgramUsage();
    return kToolTrouble;
  }
  Result<ToolOptions> parsed = ParseOptions(*command, arguments);
  if (!parsed) {
    err << kProgram << ": " << parsed.Error() << "\n" << command->help;
    return kToolTrouble;
  }
  const ToolOptions& options = *parsed;
  if (options.wantsHelp) {
    out << command->help;
    return kToolSound;
  }
  ToolRun run(files, surroundings, out, err);
  const int code = command->run(run, options);
  out.flush();
  return code;
}

int RunOrdersTool(Files& files, std::ostream& out, std::ostream& err,
                  const std::vector<std::string>& arguments) {
  return RunOrdersTool(files, ToolSurroundings{}, out, err, arguments);
}

}  // namespace tallypay
