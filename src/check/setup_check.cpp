// The set-up check in the order the door starts: its configuration and the host's drop file,
// SFDOORS.DAT, TALLYPAY.DAT and the order file, the logs, the screens of every emulation, and the
// settings.
#include "check/setup_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "app/charge_config.h"
#include "check/charge_config_check.h"
#include "check/magicka_config.h"
#include "check/screen_check.h"
#include "check/screen_set.h"
#include "check/settings_check.h"
#include "doorkit/door_config.h"
#include "doorkit/door_files.h"
#include "doorkit/drop_files.h"
#include "doorkit/host_text.h"
#include "menus/completion_screens.h"
#include "menus/payment_menu.h"
#include "orders/account_channels.h"
#include "orders/account_update.h"
#include "orders/order_facts.h"
#include "orders/order_record.h"
#include "platform/files.h"
#include "platform/link_form.h"
#include "session/session.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {
namespace {

constexpr std::array<std::string_view, 3> kEmulations = {"ANS", "ASC", "RIP"};
constexpr std::size_t kReadPiece = 64 * 1024;
// A name that is there but can never be opened: told apart from a missing file, which a host may
// still write.
constexpr std::string_view kLinkLoop = "a symbolic link that loops back to itself";

std::string OctalMode(unsigned mode) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3)
    text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

class SetupCheck {
 public:
  explicit SetupCheck(const SetupCheckInput& input) : input_(input), files_(input.files) {}

  Findings Run() {
    const std::optional<DoorConfig> config = DoorConfiguration();
    std::optional<BbsType> type;
    std::optional<std::string> dropPath;
    if (config) {
      type = BbsTypeFromCode(config->bbsTypeCode);
      dropPath = DropDirectoryOf(*config);
      std::optional<CallerInfo> caller;
      if (type && dropPath) caller = DropFile(*type, *dropPath);
      Link(type, dropPath, caller);
    }
    const std::optional<ChargeFileContent> charge = ChargeConfiguration();
    if (charge) OrderFile(charge->chargeConfig);
    Logs();
    std::optional<std::vector<AccountChannel>> channels;
    if (dropPath) channels = AccountFiles(type, *dropPath);
    if (dropPath && charge) MagickaLevels(*dropPath, charge->itemTable);
    Screens(charge ? charge->itemTable.count : 0);
    if (charge) {
      const OrderSettings& orders = input_.settings.orders;
      Offer(charge->itemTable,
            channels ? *channels : DefaultedChannels(orders, NamedChannels(orders), type, false));
    }
    CheckSettings(SettingContext{files_, input_.workDir, charge ? &charge->itemTable : nullptr,
                                 channels ? &*channels : nullptr},
                  input_.settings, findings_);
    return std::move(findings_);
  }

  [[nodiscard]] std::filesystem::path Configured(std::string_view path) const {
    return ConfiguredPath(input_.workDir, path);
  }

  std::optional<DoorConfig> DoorConfiguration() {
    const std::string& name = input_.configParameter;
    const FileResult<std::string> bytes = files_.ReadWhole(Configured(name), kTextFileLimit);
    if (!bytes) {
      findings_.Error(name, 0, bytes.Error().detail + ": the door ends at start-up");
      return std::nullopt;
    }
    const Result<DoorConfig> parsed = ParseDoorConfig(*bytes, name);
    if (!parsed) {
      findings_.Error(name, 5, parsed.Error());
      return std::nullopt;
    }
    const std::size_t lines = SplitHostLines(*bytes).size();
    if (lines < 5) {
      findings_.Warning(name, 0,
                        std::to_string(lines) + " lines of 5: the ones missing read as empty");
    }
    if (parsed->dropPath.Empty() && !input_.settings.kit.dropDirectory) {
      findings_.Warning(name, 2, "no drop-file directory: the door looks in /");
    }
    if (!BbsTypeFromCode(parsed->bbsTypeCode)) {
      findings_.Error(name, 1,
                      "invalid BBS type '" + UpperCase(parsed->bbsTypeCode) +
                          "': the door ends at start-up (GAP, PCB, SF, RBBS, WC, TRIBBS, WWIV or "
                          "DOOR32)");
    }
    return *parsed;
  }

  // The drop-file directory as the door takes it, "$NAME" expanded; nothing when the variable is
  // not set here (a host sets it for each call): the files of that directory are not checked.
  std::optional<std::string> DropDirectoryOf(const DoorConfig& config) {
    if (input_.settings.kit.dropDirectory) return WithSeparator(*input_.settings.kit.dropDirectory);
    const std::optional<std::string> variable = DropPathVariable(config.dropPath.View());
    if (!variable) return WithSeparator(config.dropPath);
    const std::optional<std::string> value = Variable(input_.settings.kit.environment, *variable);
    if (!value) {
      findings_.Warning(input_.configParameter, 2,
                        "$" + *variable +
                            " is not set here (a host sets it for each call): set it to a "
                            "node's directory to check that node's drop files; without it the "
                            "door ends at start-up");
      return std::nullopt;
    }
    return WithSeparator(*value);
  }

  // TALLYPAY_LINK against the drop file and the way the door is started.
  void Link(std::optional<BbsType> type, const std::optional<std::string>& dropPath,
            const std::optional<CallerInfo>& caller) {
    const std::string link = input_.settings.link.value_or("");
    const bool door32Link = WithoutTelnet(link) == kDoor32;
    // The door32 forms take the handle of DOOR32.SYS, which only type code DOOR32 reads.
    if (door32Link && type && *type != BbsType::door32) {
      findings_.Error("TALLYPAY_LINK", 0,
                      link +
                          " takes the handle of DOOR32.SYS, but the type code is not DOOR32: "
                          "the door ends at start-up");
    }
    if (door32Link && input_.standardInputIsTerminal) {
      findings_.Warning(
          "TALLYPAY_LINK", 0,
          link +
              " takes the socket DOOR32.SYS names, and stdin is a terminal: a host that starts "
              "the door on a terminal of its own (WWIV's STDIO mode) still reads that socket "
              "itself, and the door and the host would take turns at the caller's keys; use "
              "stdio there (run at your own terminal for a host that hands the door its "
              "socket, as WWIV's DOOR32 (Socket) mode does, this is expected)");
    }
    // Unset, a remote call on COM1-COM4 opens the serial port: hosts of today serve their callers
    // on the standard streams or a socket and still write COM1.
    if (link.empty() && type && dropPath && caller && caller->Remote() && !caller->callerOnHandle &&
        caller->comPort >= 1 && caller->comPort <= 4) {
      const std::string port = std::to_string(caller->comPort);
      findings_.Warning(*dropPath + std::string(DropFileName(*type)), 0,
                        "names COM" + port +
                            " for the caller and TALLYPAY_LINK is unset: the door "
                            "opens /dev/ttyS" +
                            std::to_string(caller->comPort - 1) +
                            ". Synchronet, ENiGMA, WWIV, Mystic and Magicka write COM1 for callers "
                            "they serve on standard I/O: set TALLYPAY_LINK=stdio there; leave it "
                            "unset only for a caller on that serial line");
    }
  }

  // The caller as the drop file gives it, when it is there and reads.
  std::optional<CallerInfo> DropFile(BbsType type, const std::string& dropPath) {
    const DropDirectory where{input_.workDir, dropPath};
    const std::string_view name = DropFileName(type);
    const std::string shown = dropPath + std::string(name);
    const std::filesystem::path path = files_.Locate(DropFileDirectory(where), name);
    if (files_.LinkLoop(path)) {
      findings_.Error(shown, 0, std::string(kLinkLoop) + ": the door ends at start-up");
      return std::nullopt;
    }
    if (!files_.Exists(path)) {
      findings_.Warning(shown, 0,
                        "not there now: the host must write it for every call, or the door ends");
      return std::nullopt;
    }
    const Result<CallerInfo> read = ReadDropFile(files_, type, where, CallerInfo{});
    if (read) return *read;
    // Where a number field failed, its line.
    std::size_t line = 0;
    if (type != BbsType::pcb) {
      if (const FileResult<std::string> bytes = files_.ReadWhole(path, kTextFileLimit)) {
        const Result<CallerInfo, std::size_t> parsed = ParseTextDropFile(type, *bytes, {});
        if (!parsed) line = parsed.Error();
      }
    }
    findings_.Error(shown, line, read.Error() + " (the door ends at start-up)");
    return std::nullopt;
  }

  // TALLYPAY_ACCOUNT's channels; a setting that does not parse is reported with the settings.
  std::vector<AccountChannel> NamedChannels(const OrderSettings& orders) const {
    if (!orders.accountChannels) return {};
    Result<std::vector<AccountChannel>> parsed = ParseAccountChannels(*orders.accountChannels);
    return parsed ? std::move(*parsed) : std::vector<AccountChannel>{};
  }

  // SFDOORS.DAT where the door reads it (an SF host's drop file, the sfdoors channel, or the
  // default where the host reads nothing back of its own), and the files the account channels
  // write back. The run's channels, as the door would make them.
  std::vector<AccountChannel> AccountFiles(std::optional<BbsType> type,
                                           const std::string& dropPath) {
    const OrderSettings& options = input_.settings.orders;
    const std::vector<AccountChannel> named = NamedChannels(options);
    const std::string shown = dropPath + "SFDOORS.DAT";
    const std::filesystem::path sfDoors = files_.Locate(Configured(dropPath), "SFDOORS.DAT");
    const bool sfDoorsRead = files_.Exists(sfDoors) && SfDoorsWanted(options, type, named);
    const std::vector<AccountChannel> channels =
        DefaultedChannels(options, named, type, sfDoorsRead);
    if (files_.LinkLoop(sfDoors)) {
      // For an SF host it is the drop file, reported with it.
      if (type != BbsType::sf) {
        const bool needed = UsesChannel(channels, AccountChannel::Kind::sfdoors);
        const std::string text =
            std::string(kLinkLoop) +
            (needed ? ": the door ends at start-up" : ": the door takes it for missing");
        if (needed) {
          findings_.Error(shown, 0, text);
        } else {
          findings_.Warning(shown, 0, text);
        }
      }
    } else if (sfDoorsRead) {
      if (const FileResult<std::string> bytes = files_.ReadWhole(sfDoors, kTextFileLimit); !bytes) {
        findings_.Error(shown, 0, bytes.Error().detail + ": the door ends at start-up");
      }
    } else if (!files_.Exists(sfDoors) && type != BbsType::sf &&
               UsesChannel(channels, AccountChannel::Kind::sfdoors)) {
      // For an SF host it is the drop file, reported with it.
      findings_.Warning(shown, 0,
                        "not there now: TALLYPAY_ACCOUNT names sfdoors, and the door ends "
                        "without it");
    } else if (channels.empty() && !options.accountChannels) {
      // A setting that does not parse is reported with the settings.
      findings_.Warning("TALLYPAY_ACCOUNT", 0,
                        "unset, and no SFDOORS.DAT now: a purchase would upgrade nothing in the "
                        "host");
    }
    if (type && *type != BbsType::gap && UsesChannel(channels, AccountChannel::Kind::doorsys)) {
      findings_.Error("TALLYPAY_ACCOUNT", 0,
                      "doorsys needs DOOR.SYS, the drop file of type code GAP, and the type code "
                      "is " +
                          std::string(BbsTypeCode(*type)) + ": the door ends at start-up");
      return channels;
    }
    const std::vector<AccountFile> written =
        tallypay::AccountFiles(files_, Configured(dropPath), dropPath, channels);
    for (const AccountFile& file : written) {
      // A file the host writes at each call may be missing now; its directory still counts.
      Writable(file.shownName, CanWriteBack(files_, file), "the door ends at start-up");
    }
    if (type || !written.empty()) SharedDropDirectory(type, dropPath, written);
    return channels;
  }

  // A drop-file directory that users other than its owner may write lets one of them put a link
  // or a file of their own in place of a drop file while a call runs; a drop file that is a link
  // is followed only where the door's user or the directory's owner made it.
  void SharedDropDirectory(std::optional<BbsType> type, const std::string& dropPath,
                           const std::vector<AccountFile>& written) {
    const std::filesystem::path directory = Configured(dropPath);
    const std::optional<FileStatus> status = files_.Examine(directory, Links::followed);
    if (!status || status->type != FileType::directory) return;
    if ((status->mode & 0022) != 0) {
      findings_.Warning(dropPath, 0,
                        std::string((status->mode & 0002) != 0 ? "every user" : "its group") +
                            " may write this drop-file directory (mode " + OctalMode(status->mode) +
                            "): another user could swap a drop file for a link while a call "
                            "runs. The door writes back only into the very file it read, and logs "
                            "one it leaves alone; where the host allows it, keep the directory "
                            "the host's user's alone (chmod go-w)");
    }
    std::vector<std::pair<std::string, std::filesystem::path>> dropFiles;
    if (type) {
      const std::string_view name = DropFileName(*type);
      dropFiles.emplace_back(dropPath + std::string(name), files_.Locate(directory, name));
    }
    // A link under the name of the door's own file is an error of its own, above.
    for (const AccountFile& file : written) {
      if (!file.madeByDoor) dropFiles.emplace_back(file.shownName, file.path);
    }
    std::vector<std::string> seen;
    for (const auto& [shown, path] : dropFiles) {
      if (std::find(seen.begin(), seen.end(), shown) != seen.end()) continue;
      seen.push_back(shown);
      const std::optional<FileStatus> itself = files_.Examine(path, Links::notFollowed);
      if (!itself || itself->type != FileType::link) continue;
      findings_.Warning(shown, 0,
                        "a symbolic link (of user " + std::to_string(itself->owner) +
                            "): the door writes through it only where the door's user or the "
                            "directory's owner made it, and only while it leads to the very "
                            "file read at start-up");
    }
  }

  // Magicka drops a caller whose level has no s<level>.ini right after the password: an item of
  // such a level locks its buyer out once the level reaches Magicka's user record.
  void MagickaLevels(const std::string& dropPath, const ItemTable& items) {
    const std::optional<std::filesystem::path> magicka = MagickaDirectoryOf(Configured(dropPath));
    if (!magicka) return;
    const std::filesystem::path bbsIni = *magicka / "config" / "bbs.ini";
    if (!files_.Exists(bbsIni)) return;
    const FileResult<std::string> bytes = files_.ReadWhole(bbsIni, kTextFileLimit);
    if (!bytes) return;
    const std::optional<std::string> configured = MagickaConfigPath(*bytes);
    const std::filesystem::path levels =
        configured ? ConfiguredPath(*magicka, *configured) : *magicka / "config";
    for (int number = 1; number <= items.count; ++number) {
      const SaleItem& item = items.Item(number);
      if (item.securityLevel.View() == kUnchangedLevel) continue;
      const std::optional<std::int64_t> level = LeadingWholeNumber(item.securityLevel.View());
      if (!level || *level < 1) continue;  // reported with TALLYPAY.DAT
      const std::string file = "s" + std::to_string(*level) + ".ini";
      if (files_.Exists(levels / file)) continue;
      findings_.Warning(std::string(kChargeConfigName),
                        charge_file::kFirstItemLine + static_cast<std::size_t>(number) - 1,
                        "level " + std::to_string(*level) + " has no " + file + " in " +
                            levels.string() +
                            ": Magicka drops a caller of that level right after the password "
                            "(\"Unable to load sec Level ini\"); add it before the level "
                            "reaches anybody's user record");
    }
  }

  std::optional<ChargeFileContent> ChargeConfiguration() {
    const std::string name(kChargeConfigName);
    const std::filesystem::path path = files_.Locate(input_.workDir, name);
    const FileResult<std::string> bytes = files_.ReadWhole(path, kChargeConfigLimit);
    if (!bytes) {
      if (files_.LinkLoop(path)) {
        findings_.Error(name, 0,
                        std::string(kLinkLoop) +
                            ": the door logs YOU NEED TO MAKE THE TALLYPAY.DAT FILE !! and ends");
        return std::nullopt;
      }
      if (bytes.Error().kind != FileFaultKind::notOpened) {
        findings_.Error(name, 0, bytes.Error().detail + ": the door ends at start-up");
        return std::nullopt;
      }
      std::string text =
          "missing: the door logs YOU NEED TO MAKE THE TALLYPAY.DAT FILE !! and ends";
      if (const std::optional<std::string> elsewhere =
              ChargeConfigElsewhere(files_, input_.workDir, Configured(input_.configParameter))) {
        text += "; " + *elsewhere;
      }
      findings_.Error(name, 0, text);
      return std::nullopt;
    }
    return CheckChargeConfig(*bytes, findings_);
  }

  void Appendable(const std::string& shown, const std::filesystem::path& path,
                  std::string_view consequence) {
    Writable(shown, files_.CanAppend(path), consequence);
  }

  void Writable(const std::string& shown, const Result<void, FileFault>& writable,
                std::string_view consequence) {
    if (!writable) {
      findings_.Error(
          shown, 0,
          "cannot be written: " + writable.Error().detail + ": " + std::string(consequence));
    }
  }

  void OrderFile(const ChargeConfig& config) {
    const std::string_view name = config.orderFileName.View();
    if (TrimBlanks(name).empty()) return;  // reported with TALLYPAY.DAT
    Appendable(std::string(name), Configured(name), "the door ends at start-up");
  }

  void Logs() {
    Appendable("CHARGE.LOG", files_.Locate(input_.workDir, "CHARGE.LOG"),
               "a purchase would end with an error after the order and the upgrade");
    Appendable("ERROR.LOG", files_.Locate(input_.workDir, "ERROR.LOG"),
               "the door's failures would reach only its console and stderr");
  }

  void Screens(int itemCount) {
    // Where these are missing the door's own texts stand, naming a sample company as the one that
    // takes the caller's money.
    const std::pair<std::string_view, std::string_view> sampleTexts[] = {
        {kCardNoticeScreen, "callers paying by card see the door's own notice"},
        {kBankDraftNoticeScreen,
         "callers paying by check or savings withdrawal see the door's own notice"},
        {kBankDraftCompletionScreen,
         "after a check or savings withdrawal callers see the door's own completion text"},
    };
    // The screens the door shows, as tallypay --make-screens writes them.
    const std::vector<std::string> bases = ScreenSetBases(itemCount);

    for (const std::string_view emulation : kEmulations) {
      std::vector<std::string> missing;
      Findings found;
      for (const std::string& base : bases) {
        const std::string name = base + "." + std::string(emulation);
        const bool barFollows = (base == "MAIN" || base == "EXTEND") && emulation != "RIP";
        if (!Screen(name, barFollows, found)) missing.push_back(name);
      }
      const std::string_view sample = "naming a sample company as the one that charges them";
      const std::string_view remedy = "tallypay --make-screens writes them with yours";
      if (missing.size() == bases.size()) {
        findings_.Warning("*." + std::string(emulation), 0,
                          "no screen files: callers in " + std::string(emulation) +
                              " see only the door's own lines and notices, " + std::string(sample) +
                              " (" + std::string(remedy) + ")");
        continue;
      }
      for (const std::string& name : missing) {
        const auto* own =
            std::find_if(std::begin(sampleTexts), std::end(sampleTexts), [&](const auto& text) {
              return name == std::string(text.first) + "." + std::string(emulation);
            });
        if (name.starts_with("MAIN.")) {
          findings_.Warning(name, 0, "missing: the door shows its own list of the items");
        } else if (own != std::end(sampleTexts)) {
          findings_.Warning(name, 0,
                            "missing: " + std::string(own->second) + ", " + std::string(sample) +
                                " (" + std::string(remedy) + ")");
        } else {
          findings_.Warning(name, 0, "missing: the door shows nothing there");
        }
      }
      for (const Finding& finding : found.All()) {
        if (finding.severity == Severity::error) {
          findings_.Error(finding.file, finding.line, finding.text);
        } else {
          findings_.Warning(finding.file, finding.line, finding.text);
        }
      }
    }
  }

  // False when the screen is missing; the other findings go to found.
  bool Screen(const std::string& name, bool barFollows, Findings& found) {
    const std::filesystem::path path = files_.Locate(input_.workDir, name);
    FileResult<std::unique_ptr<FileReader>> reader = files_.OpenReader(path);
    if (!reader) {
      if (files_.LinkLoop(path)) {
        found.Warning(path.filename().string(), 0,
                      std::string(kLinkLoop) + ": the door shows nothing there");
        return true;
      }
      if (reader.Error().kind == FileFaultKind::notOpened && !files_.Exists(path)) return false;
      found.Warning(path.filename().string(), 0, reader.Error().detail + ": the door skips it");
      return true;
    }
    ScreenCheck check(path.filename().string(), barFollows, found);
    std::vector<char> piece(kReadPiece);
    for (;;) {
      const FileResult<std::size_t> got = (*reader)->Read(piece);
      if (!got) {
        found.Warning(path.filename().string(), 0, got.Error().detail);
        return true;
      }
      if (*got == 0 || !check.Feed(std::string_view(piece.data(), *got))) break;
    }
    check.Finish();
    return true;
  }

  static std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text + " ";
  }

  // What callers are offered, a line an item, and where the upgrade goes: most mistakes of
  // TALLYPAY.DAT show there at a glance.
  void Offer(const ItemTable& items, const std::vector<AccountChannel>& channels) {
    findings_.Sells("Sold:");
    for (int n = 1; n <= items.count; ++n) {
      const SaleItem& item = items.Item(n);
      const std::string minutes = item.minutes == kUnchangedMinutes
                                      ? "time unchanged"
                                      : TrimBlanks(item.minutes) + " minutes";
      const std::string level = item.securityLevel == kUnchangedLevel
                                    ? "level unchanged"
                                    : "level " + TrimBlanks(item.securityLevel);
      const std::string recorded = OrderLinePrice(item.price);
      const std::optional<std::int64_t> cents = PriceCents(item.price);
      const std::string amount = cents ? MoneyText(*cents, input_.settings.orders.currency)
                                       : TrimBlanks(item.price) + " (no price)";
      findings_.Sells("  [" + std::string(1, kMenuAlphabet[static_cast<std::size_t>(n - 1)]) +
                      "] " + Padded(amount, 12) + " order line " + Padded(recorded, 7) +
                      Padded(minutes, 15) + Padded(level, 17) + TrimBlanks(item.description));
    }
    if (channels.empty()) {
      findings_.Sells("The upgrade reaches the host: nowhere (no account channel)");
    }
    for (const AccountChannel& channel : channels) {
      const std::string_view what = DescribeChannel(channel.kind).what;
      findings_.Sells("The upgrade reaches the host through " +
                      (channel.kind == AccountChannel::Kind::command
                           ? "the program " + channel.program
                           : std::string(what)));
    }
  }

  const SetupCheckInput& input_;
  Files& files_;
  Findings findings_;
};

}  // namespace

Findings RunSetupCheck(const SetupCheckInput& input) {
  return SetupCheck(input).Run();
}

int ReportSetupCheck(const Findings& findings, std::ostream& out) {
  for (const Finding& finding : findings.All()) out << FindingLine(finding) << "\n";
  for (const std::string& line : findings.SellsLines()) {
    out << Cp437ToUtf8(EscapeControlBytes(line)) << "\n";
  }
  out << FindingsSummary(findings) << "\n";
  return findings.Count(Severity::error) == 0 ? 0 : 1;
}

}  // namespace tallypay
