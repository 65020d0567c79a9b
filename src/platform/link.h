// The byte transport to a remote caller: a serial device, the standard streams, an inherited
// socket or a connection the door made. Reads and writes never block; waiting is the Waiter's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "text/result.h"

namespace tallypay {

struct LinkIo {
  std::size_t count = 0;  // bytes moved
  bool closed = false;    // end of input, hang-up or a failed write: the carrier is gone
};

class Link {
 public:
  virtual ~Link() = default;
  virtual LinkIo Read(std::span<std::uint8_t> into) = 0;
  virtual LinkIo Write(std::span<const std::uint8_t> bytes) = 0;
  // DCD where the device reports it; otherwise true until the far end hangs up.
  [[nodiscard]] virtual bool Carrier() = 0;
  // True when the carrier can go without waking a wait on PollFd (a serial line's DCD drops with
  // no poll event), so that a wait must look again now and then; a hang-up of a pseudo-terminal
  // or a socket ends the wait by itself.
  [[nodiscard]] virtual bool CarrierNeedsPolling() const = 0;
  // CTS where the device reports it; otherwise true.
  [[nodiscard]] virtual bool ClearToSend() = 0;
  virtual void SetRate(long bitsPerSecond) = 0;
  // dataBits 5-8, parity 0 none / 1 even / 2 odd, stopBits 1-2 (already checked).
  virtual void SetLineFormat(int dataBits, int parity, int stopBits) = 0;
  // A descriptor to wait on for input or room to write, or -1 when there is none (fakes).
  [[nodiscard]] virtual int PollFd() const = 0;
  // Gives the link back: terminal settings restored, DTR left raised so the call stays up.
  virtual void Close() = 0;
};

// What the drop file says about the caller's connection.
struct LinkRequest {
  int comPort = 0;  // COM1..COM4, or anything else for none
  // The drop file marks the call local, yet no local logon was asked for: a Linux host has put
  // the caller on the standard streams.
  bool standardStreams = false;
  // DOOR32.SYS's comm or socket handle as written (-1: none); nothing for other drop files.
  std::optional<std::int64_t> handle = std::nullopt;
  // DOOR32.SYS's line 2 is empty: it names no handle.
  bool handleEmpty = false;
  // The drop file puts the caller on that handle (DOOR32.SYS comm type 1 or 2).
  bool onHandle = false;
};

// Opens the caller's link. The installation's own choice of link, where it made one, wins over
// whatever the drop file says.
class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // The link, or the reason it could not be opened (shown as a start-up failure).
  virtual Result<std::unique_ptr<Link>> Open(const LinkRequest& request) = 0;
};

}  // namespace tallypay
