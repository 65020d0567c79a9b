// The sysop's console on a terminal, drawn with ncurses: code-page-437 glyphs shown as their
// Unicode forms, the 16 PC colours and blink, the cursor; keys decoded through terminfo, the
// sysop's function keys delivered as 0 followed by the PC scan code. A terminal smaller than
// 80x25 shows what fits and a line that says so; a resize is followed.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "text/result.h"

struct screen;

namespace tallypay {

class CursesConsole final : public Console {
 public:
  // Opens the console on a terminal given by its input and output descriptors (not owned unless
  // ownDescriptors), or says why the terminal cannot be set up. Nothing is written to the
  // terminal, nor its settings changed, before the console is first used. Messages that must
  // outlive the door go to reportFd (stderr), or with -1 to the console's own terminal once it is
  // restored; once withdrawn, to withdrawnReportFd (stderr where it cannot be the caller's) or
  // nowhere.
  static Result<std::unique_ptr<CursesConsole>> Open(int inFd, int outFd, bool ownDescriptors,
                                                     int reportFd, int withdrawnReportFd);
  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;
  ~CursesConsole() override;

  bool HasKeyboard() const override { return true; }
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Present(const CellBuffer& cells, int column, int row, bool visible) override;
  void Beep() override;
  int PollFd() const override { return inFd_; }
  void Suspend(std::string_view notice) override;
  void Resume() override;
  bool ReportAfterClose(std::string_view message) override;
  void Withdraw() override;
  void Close() override;

  [[nodiscard]] int InputFd() const { return inFd_; }
  [[nodiscard]] int OutputFd() const { return outFd_; }

 private:
  CursesConsole() = default;
  // Sets the terminal up the first time the console is used; false once it is closed or
  // withdrawn.
  bool Started();
  void SetUpColours();
  short PairFor(std::uint8_t attribute, int* extraAttributes) const;
  void TakeKeys();

  std::string terminalType_;
  ::screen* screen_ = nullptr;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  int inFd_ = -1;
  int outFd_ = -1;
  bool ownDescriptors_ = false;
  int reportFd_ = -1;
  int withdrawnReportFd_ = -1;
  bool closed_ = false;
  bool withdrawn_ = false;
  bool fullColour_ = false;  // 16 colours and 128 pairs: bright colours are colours of their own
  bool havePresented_ = false;
  int presentedLines_ = 0;  // the terminal's size at the last Present
  int presentedColumns_ = 0;
  CellBuffer shown_;
  std::deque<std::uint8_t> keys_;
  std::vector<std::string> reports_;
};

}  // namespace tallypay
