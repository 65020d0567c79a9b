// The real binary with the sysop's console on a pseudo-terminal and the caller on a socket: the
// caller sending the terminal sequences and DOS key codes of the sysop's keys changes nothing the
// caller or the sysop sees and starts no shell; and after each kind of purchase no payment number
// shows on the status line, on stderr or in the logs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

const std::string kAnsiProbe = "\x1b[6n";

std::string StatusRows(const Peer& console) {
  return console.Screen().Row(24) + "\n" + console.Screen().Row(25);
}

// A remote call with the console on a pseudo-terminal and $SHELL a script that leaves a mark.
struct ConsoleCall {
  ConsoleCall() {
    WriteSfCall(door, kRemoteCallFields);
    door.Dir().Write("MAIN.ANS", "MAIN MENU MARK\r\n");
    const auto shell =
        door.Dir().Write("sysop-shell", "#!/bin/sh\ntouch \"$SHELL_MARKER\"\nexit 0\n");
    ::chmod(shell.c_str(), 0755);
    door.SetEnv("SHELL", shell.string());
    door.SetEnv("SHELL_MARKER", (marks.Path() / "shell-ran").string());
    console = &door.UseConsolePty();
    caller = &door.UseStdioSocketLink();
    door.Start({"door.cfg"});
  }
  // Answers the probes as an ANSI terminal and waits for the main menu on both sides.
  void ReachTheMenu() {
    ASSERT_TRUE(caller->WaitFor(kAnsiProbe)) << caller->Received() << door.Stderr();
    ASSERT_TRUE(caller->Send("\x1b[12;40R"));
    ASSERT_TRUE(caller->WaitFor("Commands [")) << caller->Received();
    ASSERT_TRUE(console->WaitForRow(23, "Commands [")) << console->Screen().Text();
  }

  TempDir marks;
  DoorProcess door{TALLYPAY_BINARY};
  Peer* console = nullptr;
  Peer* caller = nullptr;
};

struct Seen {
  std::string callerBytes;
  std::string statusRows;
  bool shellRan = false;
};

bool Shows(const Peer& console, std::string_view text) {
  return console.Screen().Text().find(text) != std::string::npos;
}

// Item C's confirmation, the burst there (it takes only Y, N and Q), N back to the menu, Q.
Seen ConfirmationWithBurst(std::string_view burst) {
  Seen seen;
  ConsoleCall call;
  call.ReachTheMenu();
  Peer& caller = *call.caller;
  Peer& console = *call.console;
  EXPECT_TRUE(caller.Send("c"));
  EXPECT_TRUE(caller.WaitFor("]=No ->")) << caller.Received();
  EXPECT_TRUE(burst.empty() || caller.Send(burst));
  EXPECT_TRUE(caller.Send("n"));
  EXPECT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  // The menu comes back below the confirmation, without a clear; whatever the burst did to the
  // status rows is in the same frame or an earlier one. The console draws a frame top to bottom,
  // so the status rows are whole once the next frame (the confirmation again) has begun.
  EXPECT_TRUE(console.WaitUntil([&] {
    return Shows(console, "You have chosen") && Shows(console, "MAIN MENU MARK");
  })) << console.Screen().Text();
  EXPECT_TRUE(caller.Send("c"));
  EXPECT_TRUE(console.WaitUntil([&] {
    return Shows(console, "You have chosen") && !Shows(console, "MAIN MENU MARK");
  })) << console.Screen().Text();
  seen.statusRows = StatusRows(console);
  EXPECT_TRUE(caller.Send("nq"));
  const auto status = call.door.WaitExit();
  EXPECT_TRUE(status && status->Exited(1))
      << (status ? status->code : -1) << " " << call.door.Stderr();
  caller.Drain();
  seen.callerBytes = caller.Received();
  seen.shellRan = call.marks.Has("shell-ran");
  return seen;
}

TEST(CallerSendsTheSysopsKeys, NothingHappens) {
  std::string burst;
  for (const char* sequence :
       {"\x1b[17~", "\x1b[18~", "\x1b[20~", "\x1b[21~", "\x1b[H", "\x1b[1~", "\x1bOH", "\033d"}) {
    burst += sequence;
  }
  for (const char scan : {64, 65, 67, 68, 71, 32}) burst += std::string{'\0', scan};

  const Seen plain = ConfirmationWithBurst("");
  const Seen attacked = ConfirmationWithBurst(burst);
  EXPECT_EQ(attacked.callerBytes, plain.callerBytes);
  EXPECT_EQ(attacked.statusRows, plain.statusRows);
  EXPECT_NE(plain.statusRows.find("Time Left : 45"), std::string::npos) << plain.statusRows;
  EXPECT_FALSE(attacked.shellRan);
}

// Every form a secret could take in a text: as typed, and its digits alone.
std::vector<std::string> Forms(const std::vector<std::string>& secrets) {
  std::vector<std::string> forms;
  for (const std::string& secret : secrets) {
    forms.push_back(secret);
    std::string digits;
    for (const char c : secret) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.size() >= 4) forms.push_back(digits);
  }
  return forms;
}

TEST(PaymentNumbers, NoneOnTheStatusLineOnStderrOrInTheLogs) {
  const std::vector<PurchaseScript>& purchases = PurchaseScripts();
  std::vector<std::unique_ptr<ConsoleCall>> calls;
  for (std::size_t i = 0; i < purchases.size(); ++i) {
    calls.push_back(std::make_unique<ConsoleCall>());
  }
  for (std::size_t i = 0; i < purchases.size(); ++i) {
    SCOPED_TRACE(purchases[i].name);
    ASSERT_NO_FATAL_FAILURE(calls[i]->ReachTheMenu());
    // Everything up to the review, where every number has been typed.
    std::vector<TypedStep> toTheReview = purchases[i].steps;
    const std::string last = toTheReview.back().keys;
    toTheReview.back().keys = last.substr(0, last.rfind('s'));
    ASSERT_TRUE(calls[i]->caller->Type(toTheReview));
  }
  for (std::size_t i = 0; i < purchases.size(); ++i) {
    SCOPED_TRACE(purchases[i].name);
    ConsoleCall& call = *calls[i];
    ASSERT_TRUE(call.caller->WaitFor("] = Save & Continue")) << call.caller->Received();
    ASSERT_TRUE(call.console->WaitUntil([&] {
      return call.console->Screen().Text().find("] = Save & Continue") != std::string::npos;
    })) << call.console->Screen().Text();
    const std::string statusRows = StatusRows(*call.console);
    const std::string& last = purchases[i].steps.back().keys;
    ASSERT_TRUE(call.caller->Send(last.substr(last.rfind('s'))));
    const auto status = call.door.WaitExit();
    ASSERT_TRUE(status) << call.caller->Received();
    EXPECT_TRUE(status->Exited(0)) << status->code << " " << call.door.Stderr();
    ASSERT_TRUE(call.door.Dir().Has("CHARGE.LOG"));

    for (const std::string& secret : Forms(purchases[i].secrets)) {
      EXPECT_EQ(statusRows.find(secret), std::string::npos) << secret << "\n" << statusRows;
      EXPECT_EQ(call.door.Stderr().find(secret), std::string::npos) << secret;
      EXPECT_EQ(call.door.Dir().Read("CHARGE.LOG").find(secret), std::string::npos) << secret;
      EXPECT_EQ(call.door.Dir().Read("ERROR.LOG").find(secret), std::string::npos) << secret;
    }
  }
}

}  // namespace
}  // namespace tallypay::testing
