// A console with no screen and no keyboard: the local screen exists in memory only.
#pragma once

#include "platform/console.h"

namespace tallypay {

class HeadlessConsole final : public Console {
 public:
  // reportFd: where messages that must outlive the door go (stderr), or -1 when that would be
  // the caller's terminal.
  explicit HeadlessConsole(int reportFd) : reportFd_(reportFd) {}
  bool HasKeyboard() const override { return false; }
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  void Present(const CellBuffer&, int, int, bool) override {}
  void Beep() override {}
  int PollFd() const override { return -1; }
  void Suspend(std::string_view) override {}
  void Resume() override {}
  bool ReportAfterClose(std::string_view message) override;
  void Withdraw() override { reportFd_ = -1; }
  void Close() override {}

 private:
  int reportFd_;
};

}  // namespace tallypay
