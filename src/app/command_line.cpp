// Reading the program's command line into its verb, options and the door's own parameters.
#include "app/command_line.h"

#include <string_view>

namespace tallypay {

namespace {

constexpr const char* kUsage =
    "usage: tallypay [--door-dir DIR] [--drop-dir DIR] CONFIG [/L | IRQ]\n"
    "       tallypay --check [--door-dir DIR] [--drop-dir DIR] CONFIG\n"
    "       tallypay --make-screens [DIR] [--force] [--name NAME] [...]\n"
    "       tallypay --help | --version\n"
    "  CONFIG   the five-line door configuration file (type code GAP, PCB, SF, RBBS, WC,\n"
    "           TRIBBS, WWIV or DOOR32; line 2 the drop-file directory, or $NAME for the\n"
    "           variable that holds it, such as $SBBSNODE); a relative path starts in the\n"
    "           door's directory\n"
    "  /L       a local logon at the sysop's console\n"
    "  IRQ      a nonstandard interrupt line 0-15 (accepted for old configurations)\n"
    "  --door-dir DIR  the door's directory (TALLYPAY.DAT, the screens, the order file and the\n"
    "           logs; relative paths start there); without it, the working directory\n"
    "  --drop-dir DIR  the directory of the host's drop file, in place of line 2 of CONFIG, so\n"
    "           that one configuration serves every node (ENiGMA's {dropFileDir},\n"
    "           Synchronet's %N, WWIV's %I, Mystic's %P)\n"
    "  --check  checks the set-up in the door's directory, changing nothing: one finding a\n"
    "           line, exit status 0 without errors, 1 with errors\n"
    "  --make-screens  writes every screen the door shows into DIR from its TALLYPAY.DAT and\n"
    "           the merchant's details (--make-screens --help tells more)\n"
    "  --version  prints the version\n"
    "environment:\n"
    "  TALLYPAY_LINK     the caller's link: a terminal device, stdio, fd:N, door32 (the handle\n"
    "                    of DOOR32.SYS) or tcp:HOST:PORT, with ,telnet for a raw telnet\n"
    "                    connection; unset, what the drop file says\n"
    "  TALLYPAY_CONSOLE  the sysop's console: a terminal device, tty (stdin/stdout) or none;\n"
    "                    unset, stdin/stdout in a local logon and none otherwise\n"
    "  TALLYPAY_ACCOUNT  how a purchase reaches the host, comma-separated: sfdoors,\n"
    "                    moduser, doorsys, command:PATH or none; unset, under Synchronet\n"
    "                    (SBBSCTRL set) doorsys for GAP and moduser for the types it reads\n"
    "                    MODUSER.DAT of, elsewhere sfdoors when SFDOORS.DAT is there, else none\n"
    "  TALLYPAY_MODUSER  1: moduser as well\n"
    "  TALLYPAY_ORDER_KEY  the merchant's public key file: every order is sealed to it\n"
    "  TALLYPAY_CURRENCY  the currency of TALLYPAY.DAT's prices, sealed with each order (USD)\n"
    "  TALLYPAY_CHARSET  the caller's character set: cp437 (the default), utf8, or auto to ask\n"
    "                    the caller's terminal\n"
    "  TALLYPAY_EMULATION  ansi, ascii or rip: the caller's terminal as the host knows it, not\n"
    "                    asked; unset, the door asks the terminal at start\n"
    "  TALLYPAY_CHECKOUT  the checkout program for online payment (tallypay-checkout(7)): the\n"
    "                    payment menu offers 5, paying online; TALLYPAY_CHECKOUT_POLL seconds\n"
    "                    between questions (3), TALLYPAY_CHECKOUT_WAIT minutes at most (10)\n"
    "exit status: 1 the caller quit at the menu or answered Q, 0 every other end of a call,\n"
    "  2 a usage error, an error number for an input/output failure\n";

constexpr const char* kSummary =
    "usage: tallypay [--door-dir DIR] [--drop-dir DIR] CONFIG [/L | IRQ]\n"
    "       tallypay --check [--door-dir DIR] [--drop-dir DIR] CONFIG\n"
    "       tallypay --make-screens [DIR] [--force] [--name NAME] [...]\n"
    "       tallypay --help | --version\n";

// The option a "--name" or "--name=value" argument names, and the value given with "=".
struct OptionWord {
  std::string_view name;
  std::optional<std::string_view> value;
};
OptionWord SplitOption(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool verbGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool option = argument.starts_with("--") ||
                        (line.parameters.empty() && argument.size() > 1 && argument.front() == '-');
    if (!option) {
      line.parameters.emplace_back(argument);
      continue;
    }
    const OptionWord word = SplitOption(argument);
    if (word.name == "--help" || word.name == "--version" || word.name == "--check") {
      if (word.value) return Failure{std::string(word.name) + " takes no value"};
      const CommandLine::Verb verb = word.name == "--help"      ? CommandLine::Verb::help
                                     : word.name == "--version" ? CommandLine::Verb::version
                                                                : CommandLine::Verb::check;
      // --help and --version answer whatever else the line holds.
      if (verb == CommandLine::Verb::help || verb == CommandLine::Verb::version) {
        return CommandLine{.verb = verb};
      }
      if (verbGiven) return Failure{"--check is given twice"};
      verbGiven = true;
      line.verb = verb;
      continue;
    }
    if (word.name == "--door-dir" || word.name == "--drop-dir") {
      std::optional<std::string>& target =
          word.name == "--door-dir" ? line.doorDirectory : line.dropDirectory;
      if (target) return Failure{std::string(word.name) + " is given twice"};
      if (word.value) {
        target = std::string(*word.value);
      } else if (i + 1 < arguments.size()) {
        target = arguments[++i];
      } else {
        return Failure{std::string(word.name) + " needs a directory"};
      }
      if (target->empty()) return Failure{std::string(word.name) + " needs a directory"};
      continue;
    }
    return Failure{"unknown option " + std::string(argument)};
  }
  if (line.verb == CommandLine::Verb::check && line.parameters.size() != 1) {
    return Failure{std::string("--check takes one configuration file")};
  }
  if (line.parameters.empty()) return Failure{std::string("no configuration file")};
  return line;
}

const char* UsageText() {
  return kUsage;
}

const char* UsageSummary() {
  return kSummary;
}

}  // namespace tallypay
