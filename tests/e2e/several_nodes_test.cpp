// Sixteen nodes of one BBS, each a copy of the real binary with its own drop directory, sharing the
// door's directory: all of them accept a card order at the same moment, and the shared order file
// and CHARGE.LOG get sixteen whole lines and entries, none lost, none mixed with another.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <regex>
#include <set>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

constexpr int kNodes = 16;
const std::string kRipProbe = "\x1b[!\b \b\b \b\b \b";
const std::string kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";

std::string CallerName(int node) {
  return "NODE " + std::to_string(node) + " CALLER";
}
// A Visa number of each node's own, its check digit sound.
std::string CardDigits(int node) {
  std::string digits = "4111111111111" + std::to_string(10 + node);
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int digit = digits[digits.size() - 1 - i] - '0';
    if (i % 2 == 0) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
    sum += digit;
  }
  return digits + std::to_string((10 - sum % 10) % 10);
}

// One node: its drop directory with SFDOORS.DAT, its configuration in the shared directory, the
// caller on a socket, the console headless.
struct Node {
  Node(int number, const TempDir& shared) : number(number) {
    const std::string config = "node" + std::to_string(number) + ".cfg";
    shared.Write(config, "SF\r\n" + door.Dir().Path().string() +
                             "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
    SfDoorsFields fields = kRemoteCallFields;
    fields.userName = CallerName(number);
    fields.nodeNumber = number;
    door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(fields)));
    door.SetWorkingDirectory(shared.Path());
    door.SetEnv("TALLYPAY_CONSOLE", "none");
    caller = &door.UseStdioSocketLink();
    door.Start({config});
  }
  int number;
  DoorProcess door{TALLYPAY_BINARY};
  Peer* caller = nullptr;
};

// The 25 fields of an order line, without its quotes and line end.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return fields;
  const std::string body = line.substr(1, line.size() - 2);
  for (std::size_t start = 0;;) {
    const std::size_t end = body.find("\",\"", start);
    fields.push_back(body.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 3;
  }
  return fields;
}

std::vector<std::string> Split(const std::string& text, const std::string& end) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  EXPECT_EQ(start, text.size()) << "an unfinished piece at the end:\n" << text.substr(start);
  return pieces;
}

TEST(SeveralNodes, SixteenPurchasesAtOnceIntoOneOrderFileAndOneLog) {
  const TempDir shared;
  shared.Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  std::vector<std::unique_ptr<Node>> nodes;
  for (int n = 1; n <= kNodes; ++n) nodes.push_back(std::make_unique<Node>(n, shared));

  // Every caller an ANSI terminal at the main menu, then through the card form to its review.
  const std::vector<TypedStep>& card = PurchaseScripts()[0].steps;
  const std::string accept = "s\rn";
  const std::string& last = card.back().keys;
  ASSERT_EQ(last.substr(last.size() - accept.size()), accept);
  for (const auto& node : nodes) {
    SCOPED_TRACE(node->number);
    ASSERT_TRUE(node->caller->WaitFor(kRipProbe)) << node->door.Stderr();
    ASSERT_TRUE(node->caller->WaitFor(kAnsiProbe));
    ASSERT_TRUE(node->caller->Send("\x1b[12;40R"));
  }
  for (const auto& node : nodes) {
    SCOPED_TRACE(node->number);
    ASSERT_TRUE(node->caller->WaitFor("Commands [")) << node->caller->Received();
    std::vector<TypedStep> steps = card;
    steps.back().keys = last.substr(0, last.size() - accept.size());
    const std::size_t number = steps.front().keys.find("4111-1111-1111-1111");
    ASSERT_NE(number, std::string::npos);
    steps.front().keys.replace(number, 19, CardDigits(node->number));
    ASSERT_TRUE(node->caller->Type(steps));
  }
  for (const auto& node : nodes) {
    SCOPED_TRACE(node->number);
    ASSERT_TRUE(node->caller->WaitFor("F  I  N  A  L")) << node->caller->Received();
    ASSERT_TRUE(node->caller->WaitFor("] = Save & Continue")) << node->caller->Received();
  }
  // All sixteen accept at once.
  for (const auto& node : nodes) ASSERT_TRUE(node->caller->Send(accept));
  for (const auto& node : nodes) {
    SCOPED_TRACE(node->number);
    const auto status = node->door.WaitExit();
    ASSERT_TRUE(status) << node->caller->Received();
    EXPECT_TRUE(status->Exited(0)) << node->door.Stderr();
    EXPECT_EQ(node->door.Stderr(), "");
  }

  // Sixteen whole order lines, each node's card once, the other fields alike but for the date.
  const std::vector<std::string> lines = Split(shared.Read("ORDERS.TXT"), "\r\n");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kNodes));
  std::set<std::string> cards;
  const std::vector<std::string> first = Fields(lines[0]);
  ASSERT_EQ(first.size(), 25u) << lines[0];
  for (const std::string& line : lines) {
    std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 25u) << line;
    cards.insert(fields[3]);
    for (const std::size_t same : {0, 1, 2, 6, 7, 24}) {
      EXPECT_EQ(fields[same], first[same]) << line;
    }
  }
  std::set<std::string> expectedCards;
  for (int n = 1; n <= kNodes; ++n) expectedCards.insert(CardDigits(n));
  EXPECT_EQ(cards, expectedCards);
  struct stat orders {};
  ASSERT_EQ(::stat((shared.Path() / "ORDERS.TXT").c_str(), &orders), 0);
  EXPECT_EQ(orders.st_mode & 0777, 0600u);
  struct stat chargeLog {};
  ASSERT_EQ(::stat((shared.Path() / "CHARGE.LOG").c_str(), &chargeLog), 0);
  EXPECT_EQ(chargeLog.st_mode & 0777, 0600u);

  // Sixteen whole log entries, one per caller.
  const std::regex entry(
      "User Name    : (NODE [0-9]+ CALLER)\r\n"
      "Purchased    : Gold Membership, One Year\r\n"
      "Today's Date : [0-9]+-[0-9]+-[0-9]+\r\n"
      "Amount       :   25\\.00\r\n"
      "Method       : Credit Card\r\n"
      "Order Number : [2-9A-HJKMNP-Z]{5}-[2-9A-HJKMNP-Z]{5}\r\n"
      "\r\n");
  const std::vector<std::string> entries =
      Split(shared.Read("CHARGE.LOG"), std::string(49, '=') + "\r\n  \r\n");
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kNodes));
  std::set<std::string> callers;
  for (const std::string& text : entries) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, entry)) << text;
    callers.insert(match[1]);
  }
  EXPECT_EQ(callers.size(), static_cast<std::size_t>(kNodes));

  // Each node's own drop file upgraded; nothing else in the shared directory.
  for (const auto& node : nodes) {
    SCOPED_TRACE(node->number);
    const std::vector<std::string> sfDoors = Split(node->door.Dir().Read("SFDOORS.DAT"), "\r\n");
    ASSERT_EQ(sfDoors.size(), 34u);
    EXPECT_EQ(sfDoors[1], CallerName(node->number));
    EXPECT_EQ(sfDoors[10], "100");
    EXPECT_EQ(sfDoors[15], "60  ");
  }
  EXPECT_FALSE(shared.Has("ERROR.LOG"));
}

}  // namespace
}  // namespace tallypay::testing
