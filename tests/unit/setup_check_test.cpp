#include "check/setup_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "orders/sealed_record.h"
#include "session/session.h"
#include "support/door_fixture.h"
#include "support/fake_files.h"

namespace tallypay {
namespace {

using testing::FakeFiles;

constexpr const char* kEmulations[] = {"ANS", "ASC", "RIP"};

// A door directory in which the check finds nothing: an SF host's drop file, TALLYPAY.DAT with
// the sample items, and every screen in every emulation.
struct DoorLayout {
  DoorLayout() {
    files.Write("/door/door.cfg", "SF\r\n/door\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
    files.Write("/door/SFDOORS.DAT", testing::JoinCrLf(testing::SfDoorsLines({})));
    files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems()));
    for (const char* emulation : kEmulations) {
      for (const std::string base : {"MAIN", "EXTEND", "TRANS", "EXTEND_A", "EXTEND_B", "EXTEND_C",
                                     "EXTEND_D", "EXTEND_E", "THANKS_A", "THANKS_B", "THANKS_C",
                                     "THANKS_D", "THANKS_E", "CARDNOTE", "BANKNOTE", "BANKDONE"}) {
        files.Write("/door/" + base + "." + emulation, "\x1b[2J" + base + "\r\n");
      }
    }
    // Orders sealed to the merchant's key: plain ones are warned of.
    files.Write("/door/merchant.pub", KeyFileText(OrderKeyBytes{}, kPublicKeyPrefix));
    environment["TALLYPAY_ORDER_KEY"] = "merchant.pub";
  }

  std::vector<Finding> Check() {
    files.journal.clear();
    DoorSettings settings = ReadDoorSettings(environment);
    settings.kit.dropDirectory = dropDirectory;
    const Findings findings = RunSetupCheck({.files = files,
                                             .workDir = "/door",
                                             .configParameter = configParameter,
                                             .settings = settings,
                                             .standardInputIsTerminal = standardInputIsTerminal});
    EXPECT_TRUE(files.journal.empty()) << "the check wrote " << files.journal.front();
    return findings.All();
  }

  // TALLYPAY.DAT with these lines from line 16 on.
  void ItemLines(const std::vector<std::string>& lines) {
    std::string text = testing::ChargeConfigText({});
    text = text.substr(0, text.rfind("!@!@!@!"));
    for (const std::string& line : lines) text += line + "\r\n";
    files.Write("/door/TALLYPAY.DAT", text);
  }

  FakeFiles files;
  Environment environment;
  std::string configParameter = "door.cfg";
  std::optional<std::string> dropDirectory;
  bool standardInputIsTerminal = false;
};

std::string Shown(const std::vector<Finding>& findings) {
  std::string shown;
  for (const Finding& finding : findings) shown += FindingLine(finding) + "\n";
  return shown;
}

TEST(SetupCheck, FindsNothingInASoundDoorDirectory) {
  DoorLayout layout;
  EXPECT_EQ(Shown(layout.Check()), "");
}

struct Case {
  const char* name;
  std::function<void(DoorLayout&)> arrange;
  const char* file;
  std::size_t line;
  Severity severity;
  const char* text;  // a part of the finding's text
};

const std::string kItemA = testing::ItemLine({"  10.00", "30", "20", "Thirty Minutes More"});

TEST(SetupCheck, EachFindingNamesItsFileLineAndSeverity) {
  const Severity error = Severity::error;
  const Severity warning = Severity::warning;
  const Case cases[] = {
      // The door configuration and the host's drop file.
      {"no door configuration", [](auto& t) { t.files.Remove("/door/door.cfg"); }, "door.cfg", 0,
       error, "cannot open"},
      {"an unknown BBS type",
       [](auto& t) { t.files.Write("/door/door.cfg", "XYZ\r\n/door\r\nBBS\r\nSysop\r\n0\r\n"); },
       "door.cfg", 1, error, "invalid BBS type 'XYZ'"},
      {"a locked rate that is no number",
       [](auto& t) { t.files.Write("/door/door.cfg", "SF\r\n/door\r\nBBS\r\nSysop\r\nfast\r\n"); },
       "door.cfg", 5, error, "Error in configuration file 'door.cfg'!"},
      {"a drop file whose number field is no number",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "GAP\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         std::vector<std::string> doorSys(38, "0");
         doorSys[0] = "COM1:";
         doorSys[14] = "high";
         t.files.Write("/door/DOOR.SYS", testing::JoinCrLf(doorSys));
       },
       "/door/DOOR.SYS", 15, error, "Could not read from file"},
      {"a drop file not there now",
       [](auto& t) { t.files.Write("/door/door.cfg", "WWIV\r\n/door\r\nBBS\r\nSysop\r\n0\r\n"); },
       "/door/CHAIN.TXT", 0, warning, "not there now"},
      // TALLYPAY.DAT.
      {"no TALLYPAY.DAT", [](auto& t) { t.files.Remove("/door/TALLYPAY.DAT"); }, "TALLYPAY.DAT", 0,
       error, "YOU NEED TO MAKE THE TALLYPAY.DAT FILE"},
      {"an intro option that is almost BYPASS",
       [](auto& t) {
         t.files.Write("/door/TALLYPAY.DAT",
                       testing::ChargeConfigText(testing::SampleItems(), "bypass "));
       },
       "TALLYPAY.DAT", 6, warning, "not exactly BYPASS"},
      {"no order file named",
       [](auto& t) {
         t.files.Write("/door/TALLYPAY.DAT",
                       testing::ChargeConfigText(testing::SampleItems(), "BYPASS", ""));
       },
       "TALLYPAY.DAT", 12, error, "names no order file"},
      {"an order file name over 40 characters",
       [](auto& t) {
         t.files.Write(
             "/door/TALLYPAY.DAT",
             testing::ChargeConfigText(testing::SampleItems(), "BYPASS", std::string(45, 'O')));
       },
       "TALLYPAY.DAT", 12, warning, "longer than 40 characters"},
      {"a seller id that holds the field separator",
       [](auto& t) {
         t.files.Write(
             "/door/TALLYPAY.DAT",
             testing::ChargeConfigText(testing::SampleItems(), "BYPASS", "ORDERS.TXT", "A\",\"B"));
       },
       "TALLYPAY.DAT", 14, warning, "cannot be split back"},
      {"an item line cut after the minutes column",
       [](auto& t) {
         t.ItemLines({kItemA, "  15.00    45", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 17, error, "clear the buyer's level"},
      {"an item line cut before the minutes column",
       [](auto& t) {
         t.ItemLines({kItemA, "  15.00", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 17, error, "cut before the minutes column"},
      {"minutes of 0 without their blanks",
       [](auto& t) {
         t.ItemLines({"  15.00     0       20     One Blank Too Many", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "not exactly 0 and three blanks"},
      {"a level of 0 without its blanks",
       [](auto& t) {
         t.ItemLines({"  15.00    30        0     One Blank Too Many", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "not exactly 0 and two blanks"},
      {"a level above 255",
       [](auto& t) {
         t.ItemLines({testing::ItemLine({"  15.00", "30", "300", "Too High"}), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "not a level from 1 to 255"},
      {"minutes that are no number",
       [](auto& t) {
         t.ItemLines({testing::ItemLine({"  15.00", "1h", "20", "Hour"}), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "not a whole number"},
      {"a price that is no number",
       [](auto& t) {
         t.ItemLines({kItemA, testing::ItemLine({"  ten", "30", "20", "Cheap"}), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 17, error, "would carry 'ten'"},
      {"a blank line among the items",
       [](auto& t) {
         t.ItemLines({kItemA, "", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 17, error, "an empty line"},
      {"a description over 35 characters",
       [](auto& t) {
         t.ItemLines({kItemA.substr(0, 27) + std::string(40, 'D'), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, warning, "longer than 35 characters"},
      {"a tab in an item line",
       [](auto& t) {
         t.ItemLines({"  10.00    30       20     A\tTabbed Name", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, warning, "holds a tab"},
      {"more than 25 items",
       [](auto& t) {
         std::vector<std::string> lines(27, kItemA);
         lines.push_back("!@!@!@!");
         t.ItemLines(lines);
         for (const char* emulation : kEmulations) {
           for (const char letter : kMenuAlphabet.substr(5)) {
             for (const char* base : {"EXTEND_", "THANKS_"}) {
               t.files.Write(std::string("/door/") + base + letter + "." + emulation, "x\r\n");
             }
           }
         }
       },
       "TALLYPAY.DAT", 41, warning, "only the first 25 are offered"},
      {"no end marker",
       [](auto& t) {
         t.ItemLines({kItemA, kItemA});
       },
       "TALLYPAY.DAT", 17, error, "no end marker"},
      // Files the door writes.
      {"a read-only order file",
       [](auto& t) {
         t.files.Write("/door/ORDERS.TXT", "");
         t.files.SetMode("/door/ORDERS.TXT", 0444);
       },
       "ORDERS.TXT", 0, error, "cannot be written: Permission denied"},
      {"a directory as CHARGE.LOG", [](auto& t) { t.files.MakeDirectory("/door/CHARGE.LOG"); },
       "CHARGE.LOG", 0, error, "cannot be written"},
      {"a read-only ERROR.LOG",
       [](auto& t) {
         t.files.Write("/door/ERROR.LOG", "");
         t.files.SetMode("/door/ERROR.LOG", 0444);
       },
       "ERROR.LOG", 0, error, "cannot be written"},
      {"a drop-file directory that takes no new file",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "SF\r\n/drop\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/drop/SFDOORS.DAT", testing::JoinCrLf(testing::SfDoorsLines({})));
         t.files.SetMode("/drop/SFDOORS.DAT", 0444);
         t.files.SetMode("/drop", 0555);
       },
       "/drop/SFDOORS.DAT", 0, error, "takes no new file: Permission denied; and the file"},
      {"a drop-file directory its group may write",
       [](auto& t) { t.files.SetMode("/door", 02775); }, "/door/", 0, warning,
       "its group may write this drop-file directory (mode 2775)"},
      {"a drop-file directory every user may write",
       [](auto& t) { t.files.SetMode("/door", 0777); }, "/door/", 0, warning,
       "every user may write this drop-file directory (mode 0777)"},
      {"a drop file that is a symbolic link",
       [](auto& t) {
         t.files.Rename("/door/SFDOORS.DAT", "/host/SFDOORS.DAT");
         t.files.MakeLink("/door/SFDOORS.DAT", "/host/SFDOORS.DAT");
       },
       "/door/SFDOORS.DAT", 0, warning, "a symbolic link (of user 1000)"},
      {"a link where the door makes MODUSER.DAT",
       [](auto& t) {
         t.environment["TALLYPAY_ACCOUNT"] = "sfdoors,moduser";
         t.ItemLines({kItemA, "!@!@!@!"});
         t.files.MakeLink("/door/MODUSER.DAT", "/home/sysop/.profile");
       },
       "/door/MODUSER.DAT", 0, error, "a symbolic link stands under its name"},
      // Screens.
      {"a MAIN screen reaching the command bar's row",
       [](auto& t) {
         t.files.Write("/door/MAIN.ANS", testing::JoinCrLf(std::vector<std::string>(23, "row")));
       },
       "MAIN.ANS", 23, warning, "reaches row 23"},
      {"an EXTEND screen whose cursor moves to the bar's row",
       [](auto& t) { t.files.Write("/door/EXTEND.ASC", "\x1b[23;1HBelow\r\n"); }, "EXTEND.ASC", 1,
       warning, "reaches row 23"},
      {"a screen line over 255 characters",
       [](auto& t) { t.files.Write("/door/TRANS.ANS", "a\r\n" + std::string(300, 'x') + "\r\n"); },
       "TRANS.ANS", 2, warning, "longer than 255 characters"},
      {"a missing screen", [](auto& t) { t.files.Remove("/door/THANKS_B.ASC"); }, "THANKS_B.ASC", 0,
       warning, "missing"},
      {"no MAIN screen", [](auto& t) { t.files.Remove("/door/MAIN.ASC"); }, "MAIN.ASC", 0, warning,
       "the door shows its own list of the items"},
      {"the door's own card notice", [](auto& t) { t.files.Remove("/door/CARDNOTE.ANS"); },
       "CARDNOTE.ANS", 0, warning, "paying by card see the door's own notice, naming a sample"},
      {"the door's own bank-draft notice", [](auto& t) { t.files.Remove("/door/BANKNOTE.RIP"); },
       "BANKNOTE.RIP", 0, warning, "paying by check or savings withdrawal see the door's own"},
      {"the door's own bank-draft completion text",
       [](auto& t) { t.files.Remove("/door/BANKDONE.ASC"); }, "BANKDONE.ASC", 0, warning,
       "callers see the door's own completion text, naming a sample company"},
      {"no RIP screens at all",
       [](auto& t) {
         for (const std::string& name : t.files.Names("/door")) {
           if (name.ends_with(".RIP")) t.files.Remove("/door/" + name);
         }
       },
       "*.RIP", 0, warning,
       "no screen files: callers in RIP see only the door's own lines and "
       "notices, naming a sample company"},
      {"a FIFO as a screen",
       [](auto& t) { t.files.MakeSpecial("/door/TRANS.ASC", FakeFiles::Kind::fifo); }, "TRANS.ASC",
       0, warning, "the door skips it"},
      // Settings.
      {"a link of no known form", [](auto& t) { t.environment["TALLYPAY_LINK"] = "fd:five"; },
       "TALLYPAY_LINK", 0, error, "no terminal, stdio, fd:N, door32 or tcp:HOST:PORT"},
      {"a tcp link without its port",
       [](auto& t) { t.environment["TALLYPAY_LINK"] = "tcp:localhost,telnet"; }, "TALLYPAY_LINK", 0,
       error, "tcp:HOST:PORT"},
      {"a link device that is not there",
       [](auto& t) { t.environment["TALLYPAY_LINK"] = "/dev/ttyUSB9"; }, "TALLYPAY_LINK", 0, error,
       "no device /dev/ttyUSB9"},
      {"a console that is not there",
       [](auto& t) { t.environment["TALLYPAY_CONSOLE"] = "/dev/tty99"; }, "TALLYPAY_CONSOLE", 0,
       error, "no terminal /dev/tty99"},
      {"an account channel of no known name",
       [](auto& t) { t.environment["TALLYPAY_ACCOUNT"] = "sfdoors,modusr"; }, "TALLYPAY_ACCOUNT", 0,
       error, "modusr"},
      {"a door32 link under another type code",
       [](auto& t) { t.environment["TALLYPAY_LINK"] = "door32,telnet"; }, "TALLYPAY_LINK", 0, error,
       "the type code is not DOOR32"},
      {"DOOR.SYS read back for an item of level 90 or more",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "GAP\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/door/DOOR.SYS", "COM1:\r\n9600\r\n");
         t.files.Remove("/door/SFDOORS.DAT");
         t.ItemLines({testing::ItemLine({"  25.00", "60", "100", "Gold"}), "!@!@!@!"});
         t.environment["TALLYPAY_ACCOUNT"] = "doorsys";
         t.environment["TALLYPAY_LINK"] = "stdio";
       },
       "TALLYPAY.DAT", 16, warning, "level 100 goes to DOOR.SYS"},
      {"the drop-file directory's variable not set here",
       [](auto& t) { t.files.Write("/door/door.cfg", "SF\r\n$SBBSNODE\r\nBBS\r\nSysop\r\n0\r\n"); },
       "door.cfg", 2, warning, "$SBBSNODE is not set here"},
      {"an account command that is not there",
       [](auto& t) { t.environment["TALLYPAY_ACCOUNT"] = "command:/bbs/bin/upgrade"; },
       "TALLYPAY_ACCOUNT", 0, error, "no program /bbs/bin/upgrade"},
      {"an account command the door may not run",
       [](auto& t) {
         t.files.Write("/bbs/bin/upgrade", "#!/bin/sh\n", 0644);
         t.environment["TALLYPAY_ACCOUNT"] = "command:/bbs/bin/upgrade";
       },
       "TALLYPAY_ACCOUNT", 0, error, "no program the door may run"},
      {"an item level MODUSER.DAT's host ignores",
       [](auto& t) {
         t.ItemLines({testing::ItemLine({"  60.00", "0", "95", "Co-Sysop"}), "!@!@!@!"});
         t.environment["TALLYPAY_ACCOUNT"] = "sfdoors,moduser";
       },
       "TALLYPAY.DAT", 16, warning, "raises no level"},
      {"no account channel at all",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "GAP\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/door/DOOR.SYS", "COM1:\r\n9600\r\n");
         t.files.Remove("/door/SFDOORS.DAT");
         t.environment["TALLYPAY_LINK"] = "stdio";
       },
       "TALLYPAY_ACCOUNT", 0, warning, "would upgrade nothing"},
      {"MODUSER asked for with a word", [](auto& t) { t.environment["TALLYPAY_MODUSER"] = "yes"; },
       "TALLYPAY_MODUSER", 0, warning, "only 1 turns it on"},
      {"an order key that is not there",
       [](auto& t) { t.environment["TALLYPAY_ORDER_KEY"] = "keys/merchant.pub"; },
       "TALLYPAY_ORDER_KEY", 0, error, "keys/merchant.pub CANNOT BE READ"},
      {"a character set the door does not know",
       [](auto& t) { t.environment["TALLYPAY_CHARSET"] = "UTF-8"; }, "TALLYPAY_CHARSET", 0, error,
       "'UTF-8' is none of cp437, utf8 and auto"},
      {"an emulation the door does not know",
       [](auto& t) { t.environment["TALLYPAY_EMULATION"] = "ANSI"; }, "TALLYPAY_EMULATION", 0,
       error, "'ANSI' is none of ansi, ascii and rip"},
      {"a misspelt setting", [](auto& t) { t.environment["TALLYPAY_ORDERKEY"] = "x"; },
       "TALLYPAY_ORDERKEY", 0, warning, "not a setting the door reads"},
      {"orders in clear text", [](auto& t) { t.environment.erase("TALLYPAY_ORDER_KEY"); },
       "TALLYPAY_ORDER_KEY", 0, warning, "card numbers and expiry dates"},
      {"a channel misspelt is reported once",
       [](auto& t) {
         t.files.Remove("/door/SFDOORS.DAT");
         t.files.Write("/door/door.cfg", "DOOR32\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/door/DOOR32.SYS", "2\n5\n38400\nBBS\n7\nJohn\nJohnny\n20\n45\n1\n1\n");
         t.environment["TALLYPAY_ACCOUNT"] = "modusr";
       },
       "TALLYPAY_ACCOUNT", 0, error, "unknown account channel 'modusr'"},
      // Items that sell something other than what the sysop meant.
      {"a header line missing: line 15 is an item",
       [](auto& t) {
         std::string text = testing::ChargeConfigText(testing::SampleItems());
         text.erase(0, text.find("\r\n") + 2);  // the first header line gone
         t.files.Write("/door/TALLYPAY.DAT", text);
       },
       "TALLYPAY.DAT", 15, error, "a header line is missing above"},
      {"a header line too many: line 16 is no item",
       [](auto& t) {
         t.ItemLines({"Our prices for 2027", kItemA, "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "a header line too many above"},
      {"a level of four digits",
       [](auto& t) {
         t.ItemLines({"  15.00    30       1000   Level One Thousand", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "runs on into column 24: the door reads only '100'"},
      {"text in the columns between the fields",
       [](auto& t) {
         t.ItemLines({"  15.00 US 30       20     Dollars Noted", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, warning, "columns 8-11 hold 'US'"},
      {"a price of whole dollars",
       [](auto& t) {
         t.ItemLines({testing::ItemLine({"     15", "30", "20", "Cheap"}), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "would see '15' on the order line, read as 0.15"},
      {"a price with its own dollar sign",
       [](auto& t) {
         t.ItemLines({testing::ItemLine({" $15.00", "30", "20", "Twice"}), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, warning, "the caller sees $$15.00"},
      {"a price of three decimals",
       [](auto& t) {
         t.ItemLines({testing::ItemLine({" 15.001", "30", "20", "Odd"}), "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, error, "not dollars and cents"},
      {"a currency that is no code", [](auto& t) { t.environment["TALLYPAY_CURRENCY"] = "usd"; },
       "TALLYPAY_CURRENCY", 0, error, "is no currency code"},
      {"a description in UTF-8",
       [](auto& t) {
         t.ItemLines(
             {"  15.00    30       40     Caf\xc3\xa9 Member \xe2\x80\x94 Level 40", "!@!@!@!"});
       },
       "TALLYPAY.DAT", 16, warning, "written in UTF-8"},
      // Hosts.
      {"a door32 link where stdin is a terminal",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "DOOR32\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/door/door32.sys", "0\n7\n38400\nWWIV 5.9\n3\nJo\nJo\n20\n3600\n1\n1\n");
         t.environment["TALLYPAY_LINK"] = "door32,telnet";
         t.environment["TALLYPAY_ACCOUNT"] = "none";
         t.standardInputIsTerminal = true;
       },
       "TALLYPAY_LINK", 0, warning, "stdin is a terminal"},
      {"DOOR.SYS naming COM1: with the link unset",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "GAP\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/door/DOOR.SYS", "COM1:\r\n38400\r\n");
         t.environment["TALLYPAY_ACCOUNT"] = "none";
       },
       "/door/DOOR.SYS", 0, warning, "the door opens /dev/ttyS0"},
      {"doorsys with a drop file other than DOOR.SYS",
       [](auto& t) {
         t.ItemLines({kItemA, "!@!@!@!"});
         t.environment["TALLYPAY_ACCOUNT"] = "doorsys";
       },
       "TALLYPAY_ACCOUNT", 0, error,
       "doorsys needs DOOR.SYS, the drop file of type code GAP, "
       "and the type code is SF"},
      {"an unset account channel under Synchronet is its DOOR.SYS read-back",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "GAP\r\n/door\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/door/DOOR.SYS", "COM1:\r\n9600\r\n");
         t.ItemLines({testing::ItemLine({"  25.00", "60", "100", "Gold"}), "!@!@!@!"});
         t.environment["SBBSCTRL"] = "/sbbs/ctrl/";
         t.environment["TALLYPAY_LINK"] = "stdio";
       },
       "TALLYPAY.DAT", 16, warning, "level 100 goes to DOOR.SYS"},
      {"a level Magicka has no s<level>.ini for",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "DOOR32\r\n/bbs/node1\r\nBBS\r\nSysop\r\n0\r\n");
         t.files.Write("/bbs/node1/door32.sys",
                       "2\r\n5\r\n38400\r\nMagicka 0.9\r\n4\r\nJo Ann\r\njo\r\n10\r\n60\r\n"
                       "1\r\n1\r\n");
         t.files.Write("/bbs/config/bbs.ini",
                       "[main]\r\nnodes = 4\r\n[paths]\r\nConfig Path = /bbs/settings ; here\r\n");
         t.files.Write("/bbs/settings/s10.ini", "[main]\r\ntime per day = 240\r\n");
         t.ItemLines({testing::ItemLine({"  10.00", "0", "10", "Same Level"}),
                      testing::ItemLine({"  25.00", "0", "80", "Gold"}), "!@!@!@!"});
         t.environment["TALLYPAY_ACCOUNT"] = "none";
       },
       "TALLYPAY.DAT", 17, warning, "level 80 has no s80.ini in /bbs/settings: Magicka drops"},
      {"the drop-file directory of --drop-dir",
       [](auto& t) {
         t.files.Write("/door/door.cfg", "DOOR32\r\n/nowhere\r\nBBS\r\nSysop\r\n0\r\n");
         t.environment["TALLYPAY_ACCOUNT"] = "none";
         t.dropDirectory = "/node2";
       },
       "/node2/DOOR32.SYS", 0, warning, "not there now"},
      {"a door started beside its configuration",
       [](auto& t) {
         t.files.Write("/bbs/doors/tallypay/door.cfg", t.files.Read("/door/door.cfg"));
         t.files.Write("/bbs/doors/tallypay/TALLYPAY.DAT", t.files.Read("/door/TALLYPAY.DAT"));
         t.files.Remove("/door/TALLYPAY.DAT");
         t.configParameter = "/bbs/doors/tallypay/door.cfg";
       },
       "TALLYPAY.DAT", 0, error,
       "TALLYPAY.DAT is not in /door but beside door.cfg in /bbs/doors/tallypay: start the door "
       "there (or give --door-dir /bbs/doors/tallypay)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorLayout fixture;
    c.arrange(fixture);
    const std::vector<Finding> findings = fixture.Check();
    ASSERT_EQ(findings.size(), 1u) << Shown(findings);
    EXPECT_EQ(findings[0].file, c.file) << Shown(findings);
    EXPECT_EQ(findings[0].line, c.line) << Shown(findings);
    EXPECT_EQ(findings[0].severity, c.severity) << Shown(findings);
    EXPECT_NE(findings[0].text.find(c.text), std::string::npos) << Shown(findings);
  }
}

TEST(SetupCheck, WhatTheDoorAcceptsIsNoFinding) {
  DoorLayout layout;
  // Settings in every form the door takes, a usable order key, a RIP MAIN screen of many lines
  // (RIP scenes are drawn by the caller's terminal, not in rows), a marker line with text after
  // column 7.
  layout.files.Write("/door/keys/merchant.pub", KeyFileText(OrderKeyBytes{}, kPublicKeyPrefix));
  layout.files.MakeSpecial("/dev/ttyS0", FakeFiles::Kind::device);
  layout.environment = {{"TALLYPAY_LINK", "/dev/ttyS0"},
                        {"TALLYPAY_CONSOLE", "none"},
                        {"TALLYPAY_MODUSER", "1"},
                        {"TALLYPAY_ORDER_KEY", "keys/merchant.pub"},
                        {"TALLYPAY_CHARSET", "auto"}};
  layout.files.Write("/door/MAIN.RIP", testing::JoinCrLf(std::vector<std::string>(40, "!|rip")));
  // MODUSER.DAT's host takes levels below 90 only: the items of higher levels would be warned of.
  std::vector<testing::ItemFields> items = testing::SampleItems();
  std::erase_if(items, [](const testing::ItemFields& item) {
    return !item.securityLevel.empty() && std::stoi(item.securityLevel) >= 90;
  });
  std::string text = testing::ChargeConfigText(items);
  layout.files.Write("/door/TALLYPAY.DAT", text.substr(0, text.size() - 2) + " and the rest\r\n");
  EXPECT_EQ(Shown(layout.Check()), "");
  for (const char* link : {"stdio", "fd:5,telnet", "tcp:127.0.0.1:2323", "tcp:[::1]:23,telnet"}) {
    layout.environment["TALLYPAY_LINK"] = link;
    EXPECT_EQ(Shown(layout.Check()), "") << link;
  }
  for (const char* charset : {"cp437", "utf8", ""}) {
    layout.environment["TALLYPAY_CHARSET"] = charset;
    EXPECT_EQ(Shown(layout.Check()), "") << charset;
  }
  for (const char* emulation : {"ansi", "ascii", "rip", ""}) {
    layout.environment["TALLYPAY_EMULATION"] = emulation;
    EXPECT_EQ(Shown(layout.Check()), "") << emulation;
  }
  // DOOR32.SYS with its link forms, and one configuration for every node through $SBBSNODE.
  layout.files.Write("/door/door.cfg", "DOOR32\r\n$SBBSNODE\r\nBBS\r\nSysop\r\n0\r\n");
  layout.files.Write("/node1/DOOR32.SYS",
                     "2\n5\n38400\nSynchronet\n7\nJohn\nJohnny\n20\n45\n1\n1\n");
  layout.environment["SBBSNODE"] = "/node1/";
  layout.environment["TALLYPAY_ACCOUNT"] = "moduser";
  for (const char* link : {"door32", "door32,telnet"}) {
    layout.environment["TALLYPAY_LINK"] = link;
    EXPECT_EQ(Shown(layout.Check()), "") << link;
  }
}

// Online payment's settings, the door's and those of the checkout programs that come with it.
TEST(SetupCheck, OnlinePaymentSettings) {
  const Severity error = Severity::error;
  const Severity warning = Severity::warning;
  auto checkout = [](DoorLayout& t) {
    t.files.Write("/door/bin/checkout", "#!/bin/sh\n", 0755);
    t.environment["TALLYPAY_CHECKOUT"] = "bin/checkout";
  };
  const Case cases[] = {
      {"no program", [](auto& t) { t.environment["TALLYPAY_CHECKOUT"] = "bin/nothing"; },
       "TALLYPAY_CHECKOUT", 0, error, "no program bin/nothing: online payment is not offered"},
      {"a program the door may not run",
       [](auto& t) {
         t.files.Write("/door/bin/checkout", "#!/bin/sh\n", 0644);
         t.environment["TALLYPAY_CHECKOUT"] = "bin/checkout";
       },
       "TALLYPAY_CHECKOUT", 0, error, "is no program the door may run"},
      {"a poll of no seconds",
       [&](auto& t) {
         checkout(t);
         t.environment["TALLYPAY_CHECKOUT_POLL"] = "0";
       },
       "TALLYPAY_CHECKOUT_POLL", 0, error, "'0' is no whole number of seconds from 1 to 60"},
      {"a wait in other units",
       [&](auto& t) {
         checkout(t);
         t.environment["TALLYPAY_CHECKOUT_WAIT"] = "10m";
       },
       "TALLYPAY_CHECKOUT_WAIT", 0, error, "'10m' is no whole number of minutes from 1 to 60"},
      {"no Stripe key file",
       [](auto& t) { t.environment["TALLYPAY_STRIPE_KEY_FILE"] = "stripe.key"; },
       "TALLYPAY_STRIPE_KEY_FILE", 0, error, "no file stripe.key"},
      {"a Stripe key others may read",
       [](auto& t) {
         t.files.Write("/door/stripe.key", "sk_test_x\n", 0644);
         t.environment["TALLYPAY_STRIPE_KEY_FILE"] = "stripe.key";
       },
       "TALLYPAY_STRIPE_KEY_FILE", 0, error, "can be read by others than its owner"},
      {"a manual link that is no web link",
       [](auto& t) { t.environment["TALLYPAY_MANUAL_URL"] = "paypal.me/sysop/{amount}"; },
       "TALLYPAY_MANUAL_URL", 0, error, "does not start with https:// or http://"},
      {"a manual link too long to draw",
       [](auto& t) {
         t.ItemLines(
             {testing::ItemLine({"  25.00", "60", "100", "Gold & Silver Membership"}), "!@!@!@!"});
         t.environment["TALLYPAY_MANUAL_URL"] =
             "https://bank.example/transfer/to/the/sysop/of/harbor/lights?note={description}"
             "&order={order}&amount={amount}";
       },
       "TALLYPAY_MANUAL_URL", 0, warning,
       "item A's link comes to as many as 128 bytes, more than the 106"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorLayout fixture;
    c.arrange(fixture);
    const std::vector<Finding> findings = fixture.Check();
    ASSERT_EQ(findings.size(), 1u) << Shown(findings);
    EXPECT_EQ(findings[0].file, c.file) << Shown(findings);
    EXPECT_EQ(findings[0].line, c.line) << Shown(findings);
    EXPECT_EQ(findings[0].severity, c.severity) << Shown(findings);
    EXPECT_NE(findings[0].text.find(c.text), std::string::npos) << Shown(findings);
  }

  // A sound set-up is no finding, and the summary says how online payment works.
  DoorLayout sound;
  checkout(sound);
  sound.files.Write("/door/stripe.key", "sk_test_x\n", 0600);
  sound.environment["TALLYPAY_STRIPE_KEY_FILE"] = "stripe.key";
  sound.environment["TALLYPAY_STRIPE_STATE"] = "tallypay-stripe.json";
  sound.environment["TALLYPAY_STRIPE_API"] = "http://127.0.0.1:4242";
  sound.environment["TALLYPAY_MANUAL_URL"] =
      "https://paypal.me/sysop/{amount}{currency}?note={order}";
  sound.environment["TALLYPAY_CHECKOUT_POLL"] = "5";
  sound.environment["TALLYPAY_CHECKOUT_WAIT"] = "15";
  EXPECT_EQ(Shown(sound.Check()), "");
  DoorSettings settings = ReadDoorSettings(sound.environment);
  const Findings findings = RunSetupCheck({.files = sound.files,
                                           .workDir = "/door",
                                           .configParameter = "door.cfg",
                                           .settings = settings});
  std::string sells;
  for (const std::string& line : findings.SellsLines()) sells += line + "\n";
  EXPECT_NE(sells.find("Online payment through the program bin/checkout, asked every 5 seconds "
                       "for up to 15 minutes; a link of up to 106 bytes shows as a QR code, a "
                       "longer one as text only\n"),
            std::string::npos)
      << sells;
}

TEST(SetupCheckReport, PrintsOneLineAFindingThenTheSummaryAndSaysSoInItsExitCode) {
  Findings findings;
  findings.Warning("MAIN.ANS", 23, "reaches row 23");
  std::ostringstream warningsOnly;
  EXPECT_EQ(ReportSetupCheck(findings, warningsOnly), 0);
  EXPECT_EQ(warningsOnly.str(), "MAIN.ANS:23: warning: reaches row 23\n0 errors, 1 warning\n");

  findings.Error("ORDERS.TXT", 0, "cannot be written");
  findings.Error("TALLYPAY.DAT", 17, "a \x1b line of \xe1");
  findings.Error("OR\x1b[2JDERS.TXT", 0, "cannot be written");
  std::ostringstream withErrors;
  EXPECT_EQ(ReportSetupCheck(findings, withErrors), 1);
  EXPECT_EQ(withErrors.str(),
            "MAIN.ANS:23: warning: reaches row 23\n"
            "ORDERS.TXT: error: cannot be written\n"
            "TALLYPAY.DAT:17: error: a \\x1b line of \u00df\n"
            "OR\\x1b[2JDERS.TXT: error: cannot be written\n"
            "3 errors, 1 warning\n");
}

}  // namespace
}  // namespace tallypay
