// The real binary's memory, read through /proc while it waits at the note question after each
// kind of purchase (no core file needed): the card, account, routing and identity numbers the
// caller typed are held nowhere in its writable memory once the order line is on disk. A short
// number may occur in the program's own tables ("123456789" in a digit table): such places, seen
// before the caller typed anything, are not the caller's. Skipped where a test may not read its
// child's memory, and under the address sanitizer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/door_fixture.h"
#include "support/process_memory.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

std::string Shown(const std::vector<MemoryHit>& hits) {
  std::ostringstream out;
  for (const MemoryHit& hit : hits) {
    out << "  0x" << std::hex << hit.address << std::dec << " " << hit.region << "\n";
  }
  return out.str();
}

// The places of hits that were not among those before.
std::vector<MemoryHit> New(const std::vector<MemoryHit>& hits,
                           const std::vector<MemoryHit>& before) {
  std::vector<MemoryHit> added;
  for (const MemoryHit& hit : hits) {
    const bool seen = std::any_of(before.begin(), before.end(),
                                  [&](const MemoryHit& old) { return old.address == hit.address; });
    if (!seen) added.push_back(hit);
  }
  return added;
}

// Waits until the process sits in ppoll, the door's wait for a key: what it sent before is then
// done with (the caller may have the bytes a moment before the door has wiped them).
bool WaitsForAKey(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  const std::string ppoll = std::to_string(SYS_ppoll) + " ";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    std::string text;
    std::getline(call, text);
    if (text.rfind(ppoll, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// VmLck of /proc/PID/status, in KiB.
long LockedKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLYPAY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TALLYPAY_ADDRESS_SANITIZER 1
#endif

TEST(PaymentNumbersInMemory, NoneLeftAtTheNoteQuestion) {
#ifdef TALLYPAY_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer keeps freed blocks and stack frames of its own";
#endif
  for (const PurchaseScript& purchase : PurchaseScripts()) {
    SCOPED_TRACE(purchase.name);
    DoorProcess door(TALLYPAY_BINARY);
    WriteSfCall(door, kRemoteCallFields);
    door.SetEnv("TALLYPAY_CONSOLE", "none");
    Peer& caller = door.UseStdioSocketLink();
    door.Start({"door.cfg"});
    ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
    ASSERT_TRUE(caller.Send("\x1b[1;1R"));
    ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
    if (!FindInProcessMemory(door.Pid(), "Commands")) {
      GTEST_SKIP() << "this system does not let a test read its child's memory";
    }
    ASSERT_TRUE(WaitsForAKey(door.Pid()));
    std::map<std::string, std::vector<MemoryHit>> before;
    for (const std::string& secret : purchase.secrets) {
      const std::optional<std::vector<MemoryHit>> hits = FindInProcessMemory(door.Pid(), secret);
      ASSERT_TRUE(hits);
      before[secret] = *hits;
    }
    // Everything but the answer to the note question.
    std::vector<TypedStep> steps = purchase.steps;
    steps.back().keys.pop_back();
    ASSERT_TRUE(caller.Type(steps));
    ASSERT_TRUE(caller.WaitFor("a short note?")) << caller.Received();
    ASSERT_TRUE(caller.WaitFor("Y/N")) << caller.Received();
    ASSERT_TRUE(door.Dir().Has("ORDERS.TXT"));
    ASSERT_TRUE(WaitsForAKey(door.Pid()));
    for (const std::string& secret : purchase.secrets) {
      const std::optional<std::vector<MemoryHit>> hits = FindInProcessMemory(door.Pid(), secret);
      ASSERT_TRUE(hits);
      const std::vector<MemoryHit> left = New(*hits, before[secret]);
      EXPECT_TRUE(left.empty()) << secret << " is still held at\n" << Shown(left);
    }
    // Where locked memory is allowed, the door holds some (its stack and its records).
    const long locked = LockedKilobytes(door.Pid());
    ::testing::Test::RecordProperty("locked_kilobytes", static_cast<int>(locked));
    rlimit limit{};
    if (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 1024 * 1024) {
      EXPECT_GT(locked, 0);
    }
    ASSERT_TRUE(caller.Send("n"));
    const auto status = door.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited(0));
  }
}

}  // namespace
}  // namespace tallypay::testing
