#include "doorkit/drop_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "doorkit/door_files.h"
#include "support/fake_files.h"
#include "support/printers.h"

namespace tallypay {
namespace {

using Lines = std::map<std::size_t, std::string>;

// A text drop file of count lines: the given ones, "filler" in the others (a reader that takes a
// number from a line it should skip fails on it).
std::string TextFile(const Lines& lines, std::size_t count, std::string_view end = "\r\n") {
  std::string bytes;
  for (std::size_t n = 1; n <= count; ++n) {
    const auto it = lines.find(n);
    bytes += it == lines.end() ? std::string("filler") : it->second;
    bytes += end;
  }
  return bytes;
}

Lines With(Lines lines, const Lines& changes) {
  for (const auto& [n, text] : changes) lines[n] = text;
  return lines;
}

// Every field, one a line, so a failing comparison shows which field differs.
const Lines kDoorSys = {
    {1, "COM2:"},         {2, "38400"}, {4, "3"},   {10, "JOHN Q DOE"}, {11, "SPRINGFIELD, IL"},
    {12, "217-555-1234"}, {15, "110"},  {19, "45"}, {20, "GR"},         {26, "4077"},
    {36, "Johnny"},       {38, "Y"}};

void DoorSysFields(CallerInfo& i) {
  i.comPort = 2;
  i.baudRate = 38400;
  i.nodeNumber = 3;
  i.userName = "JOHN Q DOE";
  i.location = "SPRINGFIELD, IL";
  i.phoneNumber = "217-555-1234";
  i.securityLevel = 110;
  i.timeLeft = 45;
  i.ansiGraphics = true;
  i.alias = "Johnny";
  i.errorCorrecting = true;
  i.userNumber = "4077";
}

const Lines kDorinfo = {{1, "THE BOARD"},       {2, "JO"}, {3, "SYSOP"}, {4, "COM1"},
                        {5, "2400 BAUD,N,8,1"}, {6, "0"},  {7, "JOHN"},  {8, "DOE"},
                        {9, "SPRINGFIELD, IL"}, {10, "1"}, {11, "100"},  {12, "45"}};

void DorinfoFields(CallerInfo& i) {
  i.comPort = 1;
  i.baudRate = 2400;
  i.userName = "JOHN DOE";
  i.alias = "JOHN DOE";
  i.location = "SPRINGFIELD, IL";
  i.ansiGraphics = true;
  i.securityLevel = 100;
  i.timeLeft = 45;
}

const Lines kCallinfo = {
    {1, "JOHN DOE"}, {2, "3"},  {3, "SPRINGFIELD, IL"}, {4, "50"},    {5, "30"},
    {6, "COLOR"},    {8, "12"}, {17, "217-555-1234"},   {29, "COM2"}, {33, "MNP/V.42bis"},
    {35, "4"}};

void CallinfoFields(CallerInfo& i) {
  i.userName = "JOHN DOE";
  i.alias = "JOHN DOE";
  i.baudRate = 9600;
  i.location = "SPRINGFIELD, IL";
  i.securityLevel = 50;
  i.timeLeft = 30;
  i.ansiGraphics = true;
  i.phoneNumber = "217-555-1234";
  i.comPort = 2;
  i.errorCorrecting = true;
  i.nodeNumber = 4;
  i.userNumber = "12";
}

const Lines kSfdoors = {{1, "7"},     {2, "JOHN DOE"}, {5, "14400"}, {6, "1"},  {7, "55"},
                        {10, "TRUE"}, {11, "20"},      {21, "TRUE"}, {24, "2"}, {26, "7"}};

void SfdoorsFields(CallerInfo& i) {
  i.userName = "JOHN DOE";
  i.alias = "JOHN DOE";
  i.baudRate = 14400;
  i.comPort = 1;
  i.timeLeft = 55;
  i.ansiGraphics = true;
  i.securityLevel = 20;
  i.errorCorrecting = true;
  i.nodeNumber = 2;
  i.userNumber = "7";
}

const Lines kTribbs = {{2, "JOHN DOE"}, {4, "30"},     {6, "Y"},  {7, "25"},     {11, "2"},
                       {12, "1"},       {13, "57600"}, {16, "Y"}, {19, "Johnny"}};

void TribbsFields(CallerInfo& i) {
  i.userName = "JOHN DOE";
  i.securityLevel = 30;
  i.ansiGraphics = true;
  i.timeLeft = 25;
  i.nodeNumber = 2;
  i.comPort = 1;
  i.baudRate = 57600;
  i.errorCorrecting = true;
  i.alias = "Johnny";
}

const Lines kChain = {{1, "3"},  {2, "Johnny"}, {3, "JOHN DOE"}, {11, "60"},
                      {14, "1"}, {16, "3599"},  {20, "2400"},    {21, "1"}};

void ChainFields(CallerInfo& i) {
  i.alias = "Johnny";
  i.userName = "JOHN DOE";
  i.securityLevel = 60;
  i.ansiGraphics = true;
  i.timeLeft = 59;
  i.baudRate = 2400;
  i.comPort = 1;
  i.userNumber = "3";
}

// DOOR32.SYS of a socket door: the caller on handle 7.
const Lines kDoor32 = {{1, "2"},  {2, "7"},      {3, "38400"},  {4, "Synchronet BBS 3.20a"},
                       {5, "12"}, {6, "Jo Doe"}, {7, "Johnny"}, {8, "50"},
                       {9, "45"}, {10, "1"},     {11, "3"}};

void Door32Fields(CallerInfo& i) {
  i.baudRate = 38400;
  i.userNumber = "12";
  i.userName = "Jo Doe";
  i.alias = "Johnny";
  i.securityLevel = 50;
  i.timeLeft = 45;
  i.ansiGraphics = true;
  i.nodeNumber = 3;
  i.linkHandle = 7;
  i.callerOnHandle = true;
}

using Edit = void (*)(CallerInfo&);
void Nothing(CallerInfo&) {}

struct ReaderCase {
  const char* name;
  BbsType type;
  const char* file;  // written below node1/
  std::string bytes;
  Edit expect;           // applied to the starting CallerInfo
  Edit start = Nothing;  // the CallerInfo before the read
};

// The door's directory /door, the drop files below it in node1/.
const DropDirectory kNode1{"/door", "node1/"};
const std::filesystem::path kNode1Path = "/door/node1";

void Check(const ReaderCase& c) {
  SCOPED_TRACE(c.name);
  testing::FakeFiles files;
  files.Write(kNode1Path / c.file, c.bytes);
  CallerInfo info;
  c.start(info);
  CallerInfo expected = info;
  c.expect(expected);
  const Result<CallerInfo> read = ReadDropFile(files, c.type, kNode1, info);
  ASSERT_TRUE(read) << read.Error();
  EXPECT_EQ(*read, expected);
}

// A text drop file's fields, parsed from its bytes alone.
CallerInfo Parsed(BbsType type, std::string_view bytes, const CallerInfo& info) {
  const Result<CallerInfo, std::size_t> parsed = ParseTextDropFile(type, bytes, info);
  EXPECT_TRUE(parsed) << "line " << parsed.Error();
  return parsed ? *parsed : info;
}

TEST(DropFiles, FieldsOfEachReader) {
  const ReaderCase cases[] = {
      {"DOOR.SYS", BbsType::gap, "DOOR.SYS", TextFile(kDoorSys, 52), DoorSysFields},
      {"DORINFO1.DEF", BbsType::rbbs, "DORINFO1.DEF", TextFile(kDorinfo, 13), DorinfoFields},
      {"CALLINFO.BBS", BbsType::wc, "CALLINFO.BBS", TextFile(kCallinfo, 36), CallinfoFields},
      {"SFDOORS.DAT", BbsType::sf, "SFDOORS.DAT", TextFile(kSfdoors, 30), SfdoorsFields},
      {"TRIBBS.SYS", BbsType::tribbs, "TRIBBS.SYS", TextFile(kTribbs, 19), TribbsFields},
      {"CHAIN.TXT", BbsType::wwiv, "CHAIN.TXT", TextFile(kChain, 31), ChainFields},
      {"DOOR32.SYS", BbsType::door32, "DOOR32.SYS", TextFile(kDoor32, 11), Door32Fields},
  };
  for (const auto& c : cases) Check(c);
}

TEST(DropFiles, LineEndsAndFileNamesOfEveryHost) {
  std::string mixed;
  const std::string lf = TextFile(kDoorSys, 52, "\n");
  for (std::size_t n = 0, at = 0; at < lf.size(); ++n) {
    const auto next = lf.find('\n', at);
    mixed += lf.substr(at, next - at) + (n % 2 == 0 ? "\r\n" : "\n");
    at = next + 1;
  }
  const ReaderCase cases[] = {
      {"LF only", BbsType::gap, "DOOR.SYS", lf, DoorSysFields},
      {"mixed line ends", BbsType::gap, "DOOR.SYS", mixed, DoorSysFields},
      {"no line end after the last line", BbsType::rbbs, "DORINFO1.DEF",
       TextFile(kDorinfo, 12).substr(0, TextFile(kDorinfo, 12).size() - 2), DorinfoFields},
      {"lower-case name", BbsType::gap, "door.sys", TextFile(kDoorSys, 52), DoorSysFields},
      {"mixed-case name", BbsType::wwiv, "Chain.Txt", TextFile(kChain, 31), ChainFields},
      {"door32.sys in lower case, LF", BbsType::door32, "door32.sys", TextFile(kDoor32, 11, "\n"),
       Door32Fields},
  };
  for (const auto& c : cases) Check(c);
}

TEST(DropFiles, FieldRules) {
  const ReaderCase cases[] = {
      {"COM0: no rate even when line 2 holds one", BbsType::gap, "DOOR.SYS",
       TextFile(With(kDoorSys, {{1, "COM0"}, {2, "19200"}}), 52),
       [](CallerInfo& i) {
         DoorSysFields(i);
         i.comPort = 0;
         i.baudRate = 0;
       }},
      {"port line shorter than four characters, rate line not read", BbsType::gap, "DOOR.SYS",
       TextFile(With(kDoorSys, {{1, "CO"}, {2, "none"}}), 52),
       [](CallerInfo& i) {
         DoorSysFields(i);
         i.comPort = 0;
         i.baudRate = 0;
       }},
      {"flags compare exactly; an unmatched error-correction line keeps the value", BbsType::gap,
       "DOOR.SYS", TextFile(With(kDoorSys, {{20, "gr"}, {38, "N"}}), 52),
       [](CallerInfo& i) {
         DoorSysFields(i);
         i.ansiGraphics = false;
       },
       [](CallerInfo& i) { i.errorCorrecting = true; }},
      {"numbers: blanks, trailing words, empty line, the ends of a 16-bit field", BbsType::gap,
       "DOOR.SYS", TextFile(With(kDoorSys, {{4, ""}, {15, "32767"}, {19, "  -32768 minutes"}}), 52),
       [](CallerInfo& i) {
         DoorSysFields(i);
         i.nodeNumber = 0;
         i.securityLevel = 32767;
         i.timeLeft = -32768;
       }},
      {"text lines are cut at 255, never trimmed", BbsType::gap, "DOOR.SYS",
       TextFile(With(kDoorSys, {{10, std::string(1000, 'A')}, {11, " CITY "}}), 52),
       [](CallerInfo& i) {
         DoorSysFields(i);
         i.userName = std::string(255, 'A');
         i.location = " CITY ";
       }},
      {"DOOR.SYS ending after line 12", BbsType::gap, "DOOR.SYS", TextFile(kDoorSys, 12),
       [](CallerInfo& i) {
         DoorSysFields(i);
         i.securityLevel = 0;
         i.timeLeft = 0;
         i.ansiGraphics = false;
         i.alias = "";
         i.errorCorrecting = false;
         i.userNumber = "";
       }},
      {"DORINFO1.DEF of four lines", BbsType::rbbs, "DORINFO1.DEF", TextFile(kDorinfo, 4),
       [](CallerInfo& i) {
         i.comPort = 1;
         i.userName = " ";
         i.alias = " ";
         i.ansiGraphics = false;
         i.baudRate = 0;
         i.timeLeft = 0;
       }},
      {"CALLINFO.BBS normal connection keeps the value", BbsType::wc, "CALLINFO.BBS",
       TextFile(With(kCallinfo, {{6, "MONO"}, {33, "Normal Connection"}}), 36),
       [](CallerInfo& i) {
         CallinfoFields(i);
         i.ansiGraphics = false;
         i.errorCorrecting = false;
       }},
      {"SFDOORS.DAT flags are case-exact", BbsType::sf, "SFDOORS.DAT",
       TextFile(With(kSfdoors, {{10, "true"}, {21, "FALSE"}}), 30),
       [](CallerInfo& i) {
         SfdoorsFields(i);
         i.ansiGraphics = false;
         i.errorCorrecting = false;
       }},
  };
  for (const auto& c : cases) Check(c);
}

// DOOR32.SYS as the hosts write it (their line ends and name case): where the caller is, and
// the quirks taken care of (WWIV's seconds in line 9).
TEST(DropFiles, Door32AsEachHostWritesIt) {
  const struct {
    const char* host;
    const char* file;
    std::string bytes;
    std::int64_t handle;
    bool onHandle;
    std::int32_t baudRate;
    std::int16_t timeLeft;
    bool ansi;
  } cases[] = {
      {"Synchronet, Standard I/O", "DOOR32.SYS",
       "0\n-1\n19200\nSynchronet BBS for Linux Version 3.20\n5\nJo Doe\nJohnny\n50\n45\n1\n2\n", -1,
       false, 0, 45, true},
      {"Synchronet, socket", "DOOR32.SYS",
       "2\n9\n19200\nSynchronet BBS for Linux Version 3.20\n5\nJo Doe\nJohnny\n50\n45\n1\n2\n", 9,
       true, 19200, 45, true},
      {"ENiGMA, io: stdio", "door32.sys",
       "0\r\n0\r\n115200\r\nHarbor Lights\r\n5\r\nJo Doe\r\njohnny\r\n30\r\n546\r\n1\r\n2\r\n", 0,
       false, 0, 546, true},
      {"ENiGMA, io: socket", "door32.sys",
       "2\r\n-1\r\n115200\r\nHarbor Lights\r\n5\r\nJo Doe\r\njohnny\r\n30\r\n546\r\n1\r\n2\r\n", -1,
       false, 0, 546, true},
      {"WWIV: comm type 0 always, seconds left", "door32.sys",
       "0\n5\n38400\nWWIV 5.9.0\n5\nJo Doe\nJOHNNY\n50\n2700\n0\n1\n", 5, false, 0, 45, false},
      {"Mystic 1.10 on Linux: handle 0, its terminal", "door32.sys",
       "2\n0\n38400\nMystic 1.10\n5\nJo Doe\nJohnny\n50\n45\n1\n1\n", 0, true, 38400, 45, true},
      {"Magicka, socket inheritance", "door32.sys",
       "2\r\n6\r\n38400\r\nMagicka 0.15\r\n5\r\nJo Doe\r\njohnny\r\n50\r\n45\r\n1\r\n1\r\n", 6,
       true, 38400, 45, true},
      {"Avatar and Max Graphics are ANSI, RIP is not", "DOOR32.SYS",
       "1\n-5\n2400\nX\n5\nJo Doe\nJohnny\n50\n45\n3\n1\n", -5, true, 2400, 45, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    testing::FakeFiles files;
    files.Write(kNode1Path / c.file, c.bytes);
    const Result<CallerInfo> read = ReadDropFile(files, BbsType::door32, kNode1, CallerInfo{});
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read->linkHandle, c.handle);
    EXPECT_EQ(read->callerOnHandle, c.onHandle);
    EXPECT_EQ(read->baudRate, c.baudRate);
    EXPECT_EQ(read->timeLeft, c.timeLeft);
    EXPECT_EQ(read->ansiGraphics, c.ansi);
    EXPECT_EQ(read->userName.View(), "Jo Doe");
    EXPECT_EQ(read->userNumber.View(), "5");
  }
  for (const std::string_view emulation : {"2", "4"}) {
    EXPECT_TRUE(
        Parsed(BbsType::door32, TextFile(With(kDoor32, {{10, std::string(emulation)}}), 11), {})
            .ansiGraphics);
  }
  // An empty line 2, or one cut off, names no handle: not descriptor 0, the standard input.
  for (const std::string bytes : {"2\n", "2\n\n38400\n", "2\n   \n38400\n", "0\n\n"}) {
    SCOPED_TRACE(bytes);
    const CallerInfo empty = Parsed(BbsType::door32, bytes, {});
    EXPECT_EQ(empty.linkHandle, std::nullopt);
    EXPECT_TRUE(empty.linkHandleEmpty);
    // Comm type 0 keeps the caller on the standard streams; any other wants the handle.
    EXPECT_EQ(empty.callerOnHandle, bytes.front() == '2');
    EXPECT_EQ(empty.timeLeft, 0);
  }
}

// A number too large for the field it is stored in fails the read with the file's message,
// instead of being stored as its low bits (70000 as level 4464, 2^64 + 5 as rate code 5).
TEST(DropFiles, ANumberTooLargeForItsFieldFailsTheRead) {
  const struct {
    const char* name;
    BbsType type;
    const char* file;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"DOOR.SYS level of 16 bits", BbsType::gap, "DOOR.SYS",
       TextFile(With(kDoorSys, {{15, "70000"}}), 52),
       "ERROR: Could not read from file: node1/DOOR.SYS"},
      {"DOOR.SYS minutes below 16 bits", BbsType::gap, "DOOR.SYS",
       TextFile(With(kDoorSys, {{19, "-32769"}}), 52),
       "ERROR: Could not read from file: node1/DOOR.SYS"},
      {"DOOR.SYS rate of 32 bits", BbsType::gap, "DOOR.SYS",
       TextFile(With(kDoorSys, {{2, "4294967296"}}), 52),
       "ERROR: Could not read from file: node1/DOOR.SYS"},
      {"DORINFO1.DEF minutes", BbsType::rbbs, "DORINFO1.DEF",
       TextFile(With(kDorinfo, {{12, "99999"}}), 13),
       "ERROR reading from file: node1/DORINFO1.DEF"},
      {"CALLINFO.BBS rate code beyond 64 bits", BbsType::wc, "CALLINFO.BBS",
       TextFile(With(kCallinfo, {{2, "18446744073709551621"}}), 36),
       "ERROR reading from file: node1/CALLINFO.BBS!"},
      {"SFDOORS.DAT node", BbsType::sf, "SFDOORS.DAT",
       TextFile(With(kSfdoors, {{24, "65537"}}), 30),
       "ERROR reading from file: node1/SFDOORS.DAT!"},
      {"TRIBBS.SYS rate", BbsType::tribbs, "TRIBBS.SYS",
       TextFile(With(kTribbs, {{13, "9999999999"}}), 19),
       "ERROR reading from file: node1/TRIBBS.SYS!"},
      {"CHAIN.TXT seconds of 32768 minutes", BbsType::wwiv, "CHAIN.TXT",
       TextFile(With(kChain, {{16, "1966080"}}), 31), "ERROR reading from file: node1/CHAIN.TXT!"},
      {"DOOR32.SYS handle 2^64 + 3", BbsType::door32, "DOOR32.SYS",
       TextFile(With(kDoor32, {{2, "18446744073709551619"}}), 11),
       "ERROR reading from file: node1/DOOR32.SYS!"},
      {"DOOR32.SYS handle beyond 64 bits", BbsType::door32, "DOOR32.SYS",
       TextFile(With(kDoor32, {{2, "99999999999999999999"}}), 11),
       "ERROR reading from file: node1/DOOR32.SYS!"},
      {"DOOR32.SYS minutes", BbsType::door32, "DOOR32.SYS",
       TextFile(With(kDoor32, {{9, "40000"}}), 11), "ERROR reading from file: node1/DOOR32.SYS!"},
      {"DOOR32.SYS of WWIV, seconds of 32768 minutes", BbsType::door32, "DOOR32.SYS",
       TextFile(With(kDoor32, {{4, "WWIV 5.9.0"}, {9, "1966080"}}), 11),
       "ERROR reading from file: node1/DOOR32.SYS!"},
      {"DOOR32.SYS rate of the caller's handle", BbsType::door32, "DOOR32.SYS",
       TextFile(With(kDoor32, {{3, "4294967296"}}), 11),
       "ERROR reading from file: node1/DOOR32.SYS!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeFiles files;
    files.Write(kNode1Path / c.file, c.bytes);
    const Result<CallerInfo> read = ReadDropFile(files, c.type, kNode1, CallerInfo{});
    ASSERT_FALSE(read) << ::testing::PrintToString(*read);
    EXPECT_EQ(read.Error(), c.message);
  }
}

TEST(DropFiles, CallinfoRateCodes) {
  const std::pair<std::string, std::int32_t> cases[] = {
      {"0", 2400},    {"1", 300}, {"2", 1200}, {"3", 9600},
      {"4", 19200},   {"5", 0},   {"7", 1200},  // unknown code: the rate stays
      {"fast", 2400},                           // not a number: counts as code 0
  };
  for (const auto& [code, rate] : cases) {
    SCOPED_TRACE(code);
    CallerInfo info;
    info.baudRate = 1200;
    EXPECT_EQ(Parsed(BbsType::wc, TextFile(With(kCallinfo, {{2, code}}), 36), info).baudRate, rate);
  }
}

TEST(DropFiles, ChainSecondsBecomeMinutes) {
  const std::pair<std::string, std::int16_t> cases[] = {
      {"3599", 59}, {"59", 0}, {"40000", 666}, {"-61", -1}, {"1966020", 32767},
  };
  for (const auto& [seconds, minutes] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(Parsed(BbsType::wwiv, TextFile(With(kChain, {{16, seconds}}), 31), {}).timeLeft,
              minutes);
  }
}

TEST(DropFiles, ReadFailureMessages) {
  struct Case {
    BbsType type;
    const char* file;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {BbsType::gap, "DOOR.SYS", TextFile(With(kDoorSys, {{15, "high"}}), 52),
       "ERROR: Could not read from file: node1/DOOR.SYS"},
      {BbsType::gap, "DOOR.SYS", TextFile(With(kDoorSys, {{2, "abc"}}), 52),
       "ERROR: Could not read from file: node1/DOOR.SYS"},
      {BbsType::rbbs, "DORINFO1.DEF", TextFile(With(kDorinfo, {{11, "x"}}), 13),
       "ERROR reading from file: node1/DORINFO1.DEF"},
      {BbsType::wc, "CALLINFO.BBS", TextFile(With(kCallinfo, {{35, "x"}}), 36),
       "ERROR reading from file: node1/CALLINFO.BBS!"},
      {BbsType::sf, "SFDOORS.DAT", TextFile(With(kSfdoors, {{11, "abc"}}), 30),
       "ERROR reading from file: node1/SFDOORS.DAT!"},
      {BbsType::tribbs, "TRIBBS.SYS", TextFile(With(kTribbs, {{13, "fast"}}), 19),
       "ERROR reading from file: node1/TRIBBS.SYS!"},
      {BbsType::wwiv, "CHAIN.TXT", TextFile(With(kChain, {{16, "12s"}}), 31),
       "ERROR reading from file: node1/CHAIN.TXT!"},
      {BbsType::door32, "DOOR32.SYS", TextFile(With(kDoor32, {{2, "socket"}}), 11),
       "ERROR reading from file: node1/DOOR32.SYS!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing::FakeFiles files;
    files.Write(kNode1Path / c.file, c.bytes);
    const Result<CallerInfo> read = ReadDropFile(files, c.type, kNode1, CallerInfo{});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), c.message);
  }
}

TEST(DropFiles, NotFoundMessages) {
  const std::pair<BbsType, const char*> cases[] = {
      {BbsType::gap, "ERROR: node1/DOOR.SYS not found!"},
      {BbsType::pcb, "ERROR: node1/PCBOARD.SYS not found!"},
      {BbsType::sf, "ERROR: node1/SFDOORS.DAT not found!"},
      {BbsType::rbbs, "ERROR: node1/DORINFO1.DEF not found!"},
      {BbsType::wc, "ERROR: node1/CALLINFO.BBS not found!"},
      {BbsType::tribbs, "ERROR: node1/TRIBBS.SYS not found!"},
      {BbsType::wwiv, "ERROR: node1/CHAIN.TXT not found!"},
      {BbsType::door32, "ERROR: node1/DOOR32.SYS not found!"},
  };
  testing::FakeFiles files;
  // A file of another host's kind is not taken instead.
  files.Write(kNode1Path / "DOOR.SYS.BAK", TextFile(kDoorSys, 52));
  for (const auto& [type, message] : cases) {
    SCOPED_TRACE(message);
    const Result<CallerInfo> read = ReadDropFile(files, type, kNode1, CallerInfo{});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), message);
  }
}

TEST(DropFiles, AbsoluteDropPathIgnoresTheWorkingDirectory) {
  testing::FakeFiles files;
  files.Write("/bbs/DOOR.SYS", TextFile(kDoorSys, 52));
  const Result<CallerInfo> read =
      ReadDropDoorSys(files, DropDirectory{"/nonexistent-work-dir", "/bbs/"}, CallerInfo{});
  ASSERT_TRUE(read) << read.Error();
  EXPECT_EQ(read->userName.View(), "JOHN Q DOE");
}

TEST(DropFiles, EmptyGarbledAndUnreadableTextFiles) {
  const std::pair<BbsType, const char*> readers[] = {
      {BbsType::gap, "DOOR.SYS"},      {BbsType::sf, "SFDOORS.DAT"},
      {BbsType::rbbs, "DORINFO1.DEF"}, {BbsType::wc, "CALLINFO.BBS"},
      {BbsType::tribbs, "TRIBBS.SYS"}, {BbsType::wwiv, "CHAIN.TXT"},
      {BbsType::door32, "DOOR32.SYS"},
  };
  std::string binary;
  for (int round = 0; round < 64; ++round) {
    for (int b = 0; b < 256; ++b) binary.push_back(static_cast<char>(b));
  }
  using Kind = testing::FakeFiles::Kind;
  for (const auto& [type, file] : readers) {
    SCOPED_TRACE(file);
    const std::filesystem::path path = kNode1Path / file;
    // Ends early: no failure.
    testing::FakeFiles files;
    files.Write(path, "");
    EXPECT_TRUE(ReadDropFile(files, type, kNode1, CallerInfo{}));

    files.Write(path, binary);
    const Result<CallerInfo> garbage = ReadDropFile(files, type, kNode1, CallerInfo{});
    if (!garbage) {
      EXPECT_EQ(garbage.Error().rfind("ERROR", 0), 0u) << garbage.Error();
    }

    // There, but nothing a drop file can be read from: the file's read message, unread.
    const std::pair<const char*, std::function<void(testing::FakeFiles&)>> unreadable[] = {
        {"a directory", [&](testing::FakeFiles& f) { f.MakeDirectory(path); }},
        {"a FIFO", [&](testing::FakeFiles& f) { f.MakeSpecial(path, Kind::fifo); }},
        {"a device", [&](testing::FakeFiles& f) { f.MakeSpecial(path, Kind::device); }},
        {"one byte past the limit",
         [&](testing::FakeFiles& f) { f.Write(path, std::string(kTextFileLimit + 1, '1')); }},
        {"a failing read", [&](testing::FakeFiles& f) {
           f.Write(path, TextFile({}, 40));
           f.FailOn(testing::FakeFiles::Operation::read, path, EIO);
         }}};
    for (const auto& [what, arrange] : unreadable) {
      SCOPED_TRACE(what);
      testing::FakeFiles refusing;
      arrange(refusing);
      const Result<CallerInfo> read = ReadDropFile(refusing, type, kNode1, CallerInfo{});
      ASSERT_FALSE(read);
      EXPECT_NE(read.Error().find("from file: node1/"), std::string::npos) << read.Error();
    }
  }
}

TEST(DropFiles, AFileThatIsFoundButWillNotOpen) {
  // Gone or locked away between the looks (finding the name, testing that it opens) and the
  // open for reading.
  testing::FakeFiles files;
  files.Write(kNode1Path / "DOOR.SYS", TextFile(kDoorSys, 52));
  int opens = 0;
  files.fault = [&](testing::FakeFiles::Operation operation, const std::filesystem::path&) {
    return operation == testing::FakeFiles::Operation::open && ++opens > 2 ? EACCES : 0;
  };
  const Result<CallerInfo> read = ReadDropFile(files, BbsType::gap, kNode1, CallerInfo{});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Error(), "ERROR opening file:  node1/DOOR.SYS!");
}

// PCBOARD.SYS and USERS, binary.

void Put(std::string& record, std::size_t offset, std::string_view bytes) {
  record.replace(offset, bytes.size(), bytes);
}

std::string Short(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xff), static_cast<char>(bits >> 8)};
}

std::string Pcboard(std::int16_t recordNumber, std::string_view rate = " 9600") {
  std::string record(128, ' ');
  Put(record, 10, "1");
  Put(record, 11, "Y");
  Put(record, 18, rate);
  Put(record, 23, Short(recordNumber));
  Put(record, 84, "JOHN DOE");
  Put(record, 109, Short(300));
  Put(record, 111, "\xc8");  // node 200: the byte is unsigned
  Put(record, 125, "1");
  return record;
}

std::string UserRecord(std::string_view location, std::string_view phone, char level) {
  std::string record(400, ' ');
  Put(record, 25, location);
  Put(record, 61, phone);
  record[107] = level;
  return record;
}

std::string Users() {
  return UserRecord("ELSEWHERE", "000-000-0000", 10) +
         UserRecord("  SPRINGFIELD, IL", "217-555-1234", '\xff') +
         UserRecord("LAST TOWN", "999-999-9999", 20);
}

void PcboardFields(CallerInfo& i) {
  i.errorCorrecting = true;
  i.ansiGraphics = true;
  i.baudRate = 9600;
  i.userName = "JOHN DOE";
  i.alias = "JOHN DOE";
  i.timeLeft = 300;
  i.nodeNumber = 200;
  i.comPort = 1;
  i.location = "SPRINGFIELD, IL";
  i.phoneNumber = "217-555-1234";
  i.securityLevel = 255;
  i.userNumber = "2";
}

TEST(DropFiles, PcboardFields) {
  std::string local = Pcboard(2, "Local");
  Put(local, 10, "0");
  Put(local, 11, "N");
  Put(local, 125, "2");
  struct Case {
    const char* name;
    const char* pcboardFile;
    const char* usersFile;
    std::string pcboard;
    Edit expect;
  };
  const Case cases[] = {
      {"caller's record", "PCBOARD.SYS", "USERS", Pcboard(2), PcboardFields},
      {"lower-case names, record longer than needed", "pcboard.sys", "users", Pcboard(2) + "tail",
       PcboardFields},
      {"non-numeric rate, flags off, port character 2", "PCBOARD.SYS", "USERS", local,
       [](CallerInfo& i) {
         PcboardFields(i);
         i.baudRate = 0;
         i.errorCorrecting = false;  // set from the byte, not kept
         i.ansiGraphics = false;
         i.comPort = 2;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeFiles files;
    files.Write(kNode1Path / c.pcboardFile, c.pcboard);
    files.Write(kNode1Path / c.usersFile, Users());
    CallerInfo info;
    info.errorCorrecting = true;
    CallerInfo expected = info;
    c.expect(expected);
    const Result<CallerInfo> read = ReadDropPcboard(files, kNode1, info);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(*read, expected);
  }
}

TEST(DropFiles, PcboardFailureMessages) {
  struct Case {
    const char* name;
    std::string pcboard;  // empty: no PCBOARD.SYS
    std::string users;    // empty: no USERS
    const char* message;
    const char* unreadable = nullptr;  // a FIFO of this name: found, but never read
  };
  const Case cases[] = {
      {"no USERS", Pcboard(2), "", "ERROR: node1/USERS not found!"},
      {"no PCBOARD.SYS (checked first)", "", "", "ERROR: node1/PCBOARD.SYS not found!"},
      {"PCBOARD.SYS under 128 bytes", Pcboard(2).substr(0, 127), Users(),
       "ERROR reading from file: node1/PCBOARD.SYS!"},
      {"record number 0", Pcboard(0), Users(), "ERROR reading from file: node1/USERS!"},
      {"negative record number", Pcboard(-1), Users(), "ERROR reading from file: node1/USERS!"},
      {"past the end of USERS", Pcboard(4), Users(), "ERROR reading from file: node1/USERS!"},
      {"short last record", Pcboard(3), Users().substr(0, 900),
       "ERROR reading from file: node1/USERS!"},
      {"PCBOARD.SYS unreadable", "", Users(), "ERROR reading from file: node1/PCBOARD.SYS!",
       "PCBOARD.SYS"},
      {"USERS unreadable", Pcboard(2), "", "ERROR reading from file: node1/USERS!", "USERS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeFiles files;
    if (!c.pcboard.empty()) files.Write(kNode1Path / "PCBOARD.SYS", c.pcboard);
    if (!c.users.empty()) files.Write(kNode1Path / "USERS", c.users);
    if (c.unreadable) {
      files.MakeSpecial(kNode1Path / c.unreadable, testing::FakeFiles::Kind::fifo);
    }
    const Result<CallerInfo> read = ReadDropPcboard(files, kNode1, CallerInfo{});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), c.message);
  }
}

}  // namespace
}  // namespace tallypay
