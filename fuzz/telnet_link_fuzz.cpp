// Caller bytes through the telnet link while the caller reads nothing, then while it reads a few
// bytes at a time. The first input byte sets how many bytes a read delivers, the second how many
// the caller takes per write once it reads; the rest is what the caller sends. Checks: the link
// never holds more than the bound for a caller who does not read; once the caller reads, what
// arrives is whole commands (IAC with WILL, WONT, DO or DONT and an option) and the door's data
// with each 255 doubled, the data being exactly what the link said it wrote.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/telnet_link.h"

namespace {

using namespace tallypay;

struct Wire {
  std::string incoming;
  std::size_t readChunk = 1;
  std::size_t writeRoom = 0;  // 0: the caller reads nothing
  std::size_t largestOffer = 0;
  std::string sent;
};

class WireLink final : public Link {
 public:
  explicit WireLink(Wire& wire) : wire_(wire) {}
  LinkIo Read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min({into.size(), wire_.incoming.size(), wire_.readChunk});
    std::copy_n(wire_.incoming.begin(), n, into.begin());
    wire_.incoming.erase(0, n);
    return {n, false};
  }
  LinkIo Write(std::span<const std::uint8_t> bytes) override {
    wire_.largestOffer = std::max(wire_.largestOffer, bytes.size());
    const std::size_t n = std::min(bytes.size(), wire_.writeRoom);
    wire_.sent.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return {n, false};
  }
  bool Carrier() override { return true; }
  bool CarrierNeedsPolling() const override { return false; }
  bool ClearToSend() override { return true; }
  void SetRate(long) override {}
  void SetLineFormat(int, int, int) override {}
  int PollFd() const override { return -1; }
  void Close() override {}

 private:
  Wire& wire_;
};

// The door's data in what the caller received, or nothing (abort) when the stream is not
// well formed.
std::string DataIn(const std::string& sent) {
  std::string data;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(sent[i]);
    if (byte != telnet::kIac) {
      data.push_back(sent[i]);
      continue;
    }
    if (i + 1 >= sent.size()) std::abort();  // a command cut in half
    const auto verb = static_cast<std::uint8_t>(sent[i + 1]);
    if (verb == telnet::kIac) {
      data.push_back(sent[i]);
      ++i;
      continue;
    }
    if (verb < telnet::kWill || verb > telnet::kDont || i + 2 >= sent.size()) std::abort();
    i += 2;
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 65536) return 0;
  Wire wire;
  wire.readChunk = 1 + data[0] % 64;
  const std::size_t room = 1 + data[1] % 8;
  wire.incoming.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
  TelnetLink link(std::make_unique<WireLink>(wire));

  const std::uint8_t text[] = {'o', 'k', telnet::kIac, '.'};
  std::string written;
  std::uint8_t buffer[97];
  auto step = [&] {
    (void)link.Read(buffer);
    const LinkIo wrote = link.Write(text);
    written.append(text, text + wrote.count);
  };
  // Phase 1: the caller sends everything and reads nothing.
  while (!wire.incoming.empty()) step();
  if (wire.largestOffer > telnet::kMostHeldBytes || !wire.sent.empty()) std::abort();

  // Phase 2: the caller reads a few bytes at a time until the link holds nothing for it.
  wire.writeRoom = room;
  for (int i = 0; i < 4096 && written.size() < 64; ++i) step();
  if (written.size() < 64) std::abort();  // the held answers never drained
  // What was held, and the one split 255 that may have been left: the rest of it goes out now.
  for (int i = 0; i < 4; ++i) (void)link.Write({});
  if (DataIn(wire.sent) != written) std::abort();
  return 0;
}
