// Telnet framing on a scripted inner link: clients negotiating as telnet clients do, data split
// at every byte, IAC IAC, CR NUL / CR LF, doubled 255s on output, and no answer loops.
#include "platform/telnet_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tallypay {
namespace {

using namespace telnet;

// The option bytes are plain char so that they join onto a std::string as single bytes. The cases
// below expect the door to turn down these three options.
constexpr char kNaws = 31;
constexpr char kTerminalType = 24;
constexpr char kLinemode = 34;

// The braces list the three bytes one by one, so option 0 is kept as a byte instead of ending a C
// string. The test over 256 options relies on this.
std::string Command(std::uint8_t verb, char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), option};
}
const std::string kOffers = Command(kWill, kEcho) + Command(kWill, kSuppressGoAhead);

// The far end of the telnet connection: bytes to deliver (at most readChunk per read) and what
// the door sent (at most writeRoom bytes taken per write).
struct Wire {
  std::string incoming;
  std::string sent;
  // A value of 1 makes the link carry its parsing state from one read to the next.
  std::size_t readChunk = 4096;
  // 0 models a caller who stays connected but takes nothing, so whatever the link wants to send
  // has to wait.
  std::size_t writeRoom = 4096;
  bool closed = false;
};

// Holds a reference, so the Wire must outlive the link. The tests declare the Wire first, which
// destroys it last.
class WireLink final : public Link {
 public:
  explicit WireLink(Wire& wire) : wire_(wire) {}
  LinkIo Read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min({into.size(), wire_.incoming.size(), wire_.readChunk});
    std::copy_n(wire_.incoming.begin(), n, into.begin());
    wire_.incoming.erase(0, n);
    // The end is judged after the erase: a closed wire still hands over its waiting bytes, and the
    // read that empties it also reports the end.
    return {n, wire_.closed && wire_.incoming.empty()};
  }
  LinkIo Write(std::span<const std::uint8_t> bytes) override {
    if (wire_.closed) return {0, true};
    // A short count is a normal result, and the rest has to be offered again.
    const std::size_t n = std::min(bytes.size(), wire_.writeRoom);
    wire_.sent.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return {n, false};
  }
  bool Carrier() override { return !wire_.closed; }
  bool CarrierNeedsPolling() const override { return false; }
  bool ClearToSend() override { return true; }
  void SetRate(long) override {}
  void SetLineFormat(int, int, int) override {}
  int PollFd() const override { return -1; }
  void Close() override {}

 private:
  Wire& wire_;
};

// A zero count can mean that a read held nothing but negotiation, not that the wire is empty.
// Tests with long or split input therefore repeat this call until incoming is empty.
std::string ReadAll(TelnetLink& link) {
  std::string data;
  std::uint8_t buffer[64];
  for (;;) {
    const LinkIo got = link.Read(buffer);
    // Appended before the check for the end, because the last bytes can arrive together with
    // closed.
    data.append(buffer, buffer + got.count);
    if (got.count == 0 || got.closed) return data;
  }
}

struct Exchange {
  const char* name;
  std::string fromClient;
  std::string data;     // what the door reads
  std::string replies;  // what the door answers, after its offers
};

TEST(TelnetLink, ClientsNegotiatingAsTelnetClientsDo) {
  const std::string iac(1, static_cast<char>(kIac));
  // The length 4 keeps the zero bytes of the window size: 0, 80 is 80 columns and 0, 24 is 24
  // rows.
  const std::string nawsSub = iac + "\xfa" + kNaws + std::string("\0\x50\0\x18", 4) + iac + "\xf0";
  // A reply is expected when a request changes something or must be turned down, not when it
  // merely confirms. DO ECHO after the offer draws nothing, and a second DO for the terminal type
  // draws no second WONT. In the CR case the 13 bytes become 10: one NUL and two LFs that follow a
  // CR vanish, while the LF after the 4 and the NUL after it stay.
  const std::vector<Exchange> cases = {
      {"agrees to both offers", Command(kDo, kEcho) + Command(kDo, kSuppressGoAhead) + "hi", "hi",
       ""},
      {"a typical opening",
       Command(kWill, kNaws) + Command(kWill, kTerminalType) + Command(kDo, kEcho) +
           Command(kWill, kSuppressGoAhead) + Command(kDo, kSuppressGoAhead) + nawsSub + "x",
       "x", Command(kDont, kNaws) + Command(kDont, kTerminalType) + Command(kDo, kSuppressGoAhead)},
      {"asks for a terminal type twice", Command(kDo, kTerminalType) + Command(kDo, kTerminalType),
       "", Command(kWont, kTerminalType)},
      {"offers linemode, then withdraws", Command(kWill, kLinemode) + Command(kWont, kLinemode), "",
       Command(kDont, kLinemode)},
      {"refuses the echo offer, later asks for it", Command(kDont, kEcho) + Command(kDo, kEcho), "",
       Command(kWill, kEcho)},
      {"turns an agreed echo off", Command(kDo, kEcho) + Command(kDont, kEcho), "",
       Command(kWont, kEcho)},
      {"offers to echo itself", Command(kWill, kEcho), "", Command(kDont, kEcho)},
      {"agrees twice, stops once",
       Command(kWill, kSuppressGoAhead) + Command(kWill, kSuppressGoAhead) +
           Command(kWont, kSuppressGoAhead) + Command(kWont, kSuppressGoAhead),
       "", Command(kDo, kSuppressGoAhead) + Command(kDont, kSuppressGoAhead)},
      {"IAC IAC is a data 255", "a" + iac + iac + "b",
       "a\xff"
       "b",
       ""},
      {"CR NUL and CR LF are CR",
       std::string("1\r\0"
                   "2\r\n3\r\r\n4\n\0",
                   13),
       std::string("1\r2\r3\r\r4\n\0", 10), ""},
      {"a subnegotiation with a doubled 255 inside",
       iac + "\xfa" + kNaws + std::string("\0", 1) + iac + iac + std::string("\0\x18", 2) + iac +
           "\xf0" + "z",
       "z", ""},
      {"commands that carry no data", iac + "\xf1" + iac + "\xf6" + iac + "\xf9" + "ok", "ok", ""},
      {"a subnegotiation cut short by a command",
       iac + "\xfa" + kNaws + "\x01" + iac + static_cast<char>(kDo) + kTerminalType + "y", "y",
       Command(kWont, kTerminalType)},
  };
  for (const Exchange& exchange : cases) {
    // With one byte a read, each command, doubled 255 and CR pair is split at every point it can
    // be.
    for (const std::size_t chunk : {std::size_t{4096}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(exchange.name) + (chunk == 1 ? ", one byte a read" : ""));
      Wire wire;
      wire.readChunk = chunk;
      TelnetLink link(std::make_unique<WireLink>(wire));
      wire.incoming = exchange.fromClient;
      std::string data;
      while (!wire.incoming.empty()) data += ReadAll(link);
      EXPECT_EQ(data, exchange.data);
      // Nothing calls Write here, so the offers and replies must go out without the caller sending
      // data. The exact match also catches a surplus or reordered reply.
      EXPECT_EQ(wire.sent, kOffers + exchange.replies);
    }
  }
}

// A client that answers every negotiation it sees, the way a careless implementation does: it
// agrees to everything, or refuses everything. The exchange must still come to rest.
std::string CarelessAnswers(const std::string& fromDoor, bool agree) {
  std::string answers;
  // The bound leaves room for a whole three-byte command, so a cut-off one at the end is ignored.
  for (std::size_t i = 0; i + 2 < fromDoor.size(); ++i) {
    // char may be signed, in which case 255 would read as -1 and never equal kIac without the
    // cast.
    if (static_cast<std::uint8_t>(fromDoor[i]) != kIac) continue;
    const auto verb = static_cast<std::uint8_t>(fromDoor[i + 1]);
    const char option = fromDoor[i + 2];
    if (verb == kWill) answers += Command(agree ? kDo : kDont, option);
    // WONT and DONT are acknowledged the same way in both modes, since an agreeing client has no
    // way to refuse them.
    if (verb == kWont) answers += Command(kDont, option);
    if (verb == kDo) answers += Command(agree ? kWill : kWont, option);
    if (verb == kDont) answers += Command(kWont, option);
    // Together with the loop's own step this passes the whole command, so an option byte of 255 is
    // not taken for the start of another.
    i += 2;
  }
  return answers;
}

TEST(TelnetLink, NoAnswerLoopWithACarelessClient) {
  for (const bool agree : {true, false}) {
    SCOPED_TRACE(agree ? "agrees to everything" : "refuses everything");
    Wire wire;
    TelnetLink link(std::make_unique<WireLink>(wire));
    // The careless client also opens with requests of its own.
    wire.incoming = Command(kDo, kTerminalType) + Command(kWill, kNaws) + Command(kDo, kEcho) +
                    Command(kWill, kSuppressGoAhead);
    // Marks how much of sent has been answered, so that a round reacts to new bytes alone.
    std::size_t seen = 0;
    int rounds = 0;
    // The cap of 20 turns an endless exchange into a failure instead of a hang. A round in which
    // the door sends nothing ends the loop early.
    for (; rounds < 20; ++rounds) {
      (void)ReadAll(link);
      const std::string fresh = wire.sent.substr(seen);
      seen = wire.sent.size();
      if (fresh.empty()) break;
      wire.incoming += CarelessAnswers(fresh, agree);
    }
    EXPECT_LT(rounds, 5) << "the door kept answering";
  }
}

// Everything the link still holds for the caller, once the caller starts reading.
std::string DrainHeld(Wire& wire, TelnetLink& link) {
  wire.writeRoom = 4096;
  // The empty write adds no data of its own, so what lies past this mark is what the link was
  // holding.
  const std::size_t before = wire.sent.size();
  (void)link.Write({});
  return wire.sent.substr(before);
}

// A caller who negotiates and never reads: the link holds one answer per option and side, the
// one for the caller's latest request, however long the flood.
TEST(TelnetLink, ACallerWhoNeverReadsIsOwedOneAnswerPerOption) {
  const std::string doDont = Command(kDo, kEcho) + Command(kDont, kEcho);
  struct Flood {
    const char* name;
    std::string requests;
    std::string held;  // what goes out once the caller reads
  };
  // In the first flood the final DONT ECHO leaves WONT ECHO where the echo offer stood, and the
  // untouched go-ahead offer follows. In the third, WILL and DONT for go-ahead are both held,
  // because one speaks of the door's side and the other of the caller's.
  const std::vector<Flood> floods = {
      {"echo on and off, ending off", doDont,
       Command(kWont, kEcho) + Command(kWill, kSuppressGoAhead)},
      {"echo on and off, ending on", doDont + Command(kDo, kEcho),
       Command(kWill, kEcho) + Command(kWill, kSuppressGoAhead)},
      {"linemode and go-ahead offered and withdrawn",
       Command(kWill, kLinemode) + Command(kWont, kLinemode) + Command(kWill, kSuppressGoAhead) +
           Command(kWont, kSuppressGoAhead),
       kOffers + Command(kDont, kLinemode) + Command(kDont, kSuppressGoAhead)},
  };
  for (const Flood& flood : floods) {
    SCOPED_TRACE(flood.name);
    Wire wire;
    // Set before the link exists, so that not even the offers can leave.
    wire.writeRoom = 0;
    TelnetLink link(std::make_unique<WireLink>(wire));
    // The shortest flood is 6 bytes, so this queues at least 120,000 bytes. Holding an answer per
    // request would grow without limit.
    for (int i = 0; i < 20000; ++i) wire.incoming += flood.requests;
    (void)ReadAll(link);
    // A read must give up after a bounded amount of input even when none of it is data, or a flood
    // would keep the caller of Read waiting.
    EXPECT_FALSE(wire.incoming.empty()) << "one read took the whole flood";
    while (!wire.incoming.empty()) (void)ReadAll(link);
    // The door's offers come first; an answer about an offered option takes the offer's place.
    EXPECT_EQ(DrainHeld(wire, link), flood.held);
  }
}

TEST(TelnetLink, EveryRequestOnEveryOptionHoldsNoMoreThanTheBound) {
  Wire wire;
  wire.writeRoom = 0;
  TelnetLink link(std::make_unique<WireLink>(wire));
  for (int round = 0; round < 20; ++round) {
    for (int option = 0; option < 256; ++option) {
      // The order flips both sides of the option back and forth: 6 commands of 3 bytes for 256
      // options make 4,608 bytes a round.
      for (const std::uint8_t verb : {kWill, kDo, kWont, kDont, kDo, kWill}) {
        wire.incoming += Command(verb, static_cast<char>(option));
      }
    }
  }
  while (!wire.incoming.empty()) (void)ReadAll(link);
  const std::string held = DrainHeld(wire, link);
  // 768 bytes is one command per option. Exceeding it shows that answers really were held, so the
  // upper bound is not met by an empty queue.
  EXPECT_GT(held.size(), 256u * 3);
  EXPECT_LE(held.size(), kMostHeldBytes);
}

TEST(TelnetLink, A255InTheOutputIsDoubledEvenWhenTheWriteSplitsThePair) {
  // A room of 1 parts every pair. A room of 2 can part one as well, since the a ahead of the first
  // 255 shifts the pairs by a byte.
  for (const std::size_t room : {std::size_t{4096}, std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE("room " + std::to_string(room));
    Wire wire;
    wire.writeRoom = room;
    TelnetLink link(std::make_unique<WireLink>(wire));
    while (wire.sent.size() < kOffers.size()) (void)link.Write({});
    // The literal is broken before the b because a hex escape would swallow it as another digit.
    // These 5 bytes become 8 on the wire.
    const std::string text =
        "a\xff\xff"
        "b\xff";
    std::size_t written = 0;
    for (int attempts = 0; written < text.size() && attempts < 100; ++attempts) {
      const LinkIo wrote = link.Write(std::span(
          reinterpret_cast<const std::uint8_t*>(text.data()) + written, text.size() - written));
      // The count must be in the caller's bytes, not the doubled ones, or the next offset into
      // text would skip data.
      written += wrote.count;
    }
    // The second half of a pair may still be held after its byte was counted as written, so empty
    // writes push it out.
    for (int attempts = 0; attempts < 100; ++attempts) (void)link.Write({});
    EXPECT_EQ(wire.sent.substr(kOffers.size()),
              "a\xff\xff\xff\xff"
              "b\xff\xff");
  }
}

TEST(TelnetLink, TheInnerLinksEndIsTheEndOfTheCall) {
  Wire wire;
  TelnetLink link(std::make_unique<WireLink>(wire));
  wire.incoming = "bye" + Command(kDo, kEcho);
  // From here the wire takes no more output, yet the bytes already waiting must still reach the
  // caller.
  wire.closed = true;
  std::uint8_t buffer[16];
  const LinkIo got = link.Read(buffer);
  EXPECT_EQ(std::string(buffer, buffer + got.count), "bye");
  // The 6 waiting bytes fit the buffer, so the data and the end are expected from the same read.
  EXPECT_TRUE(got.closed);
  EXPECT_FALSE(link.Carrier());
}

}  // namespace
}  // namespace tallypay
