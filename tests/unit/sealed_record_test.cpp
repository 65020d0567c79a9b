#include "orders/sealed_record.h"

#include <gtest/gtest.h>

#include <string>

#include "orders/order_file.h"
#include "orders_tool/order_keys.h"

namespace tallypay {
namespace {

const std::string kLine =
    "\"KESTREL-0042\",\"P\",\"2500\",\"4111111111111111\",\"9105550147\",\"12/29\",\"ANN LEE\","
    "\"12 Main St.\",\"FAYETTEVILLE\",\"NC\",\"28311\",\"USA\",\"12-22-2026\",\"\",\"\",\"\",\"\","
    "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Gold \"plus\", a year\"\r\n";

OrderKeyPair Keys() {
  const std::optional<OrderKeyPair> keys = MakeOrderKeyPair();
  EXPECT_TRUE(keys);
  return keys.value_or(OrderKeyPair{});
}

TEST(SealedRecord, IsOneLineThatOpensToTheExactPlainLine) {
  const OrderKeyPair keys = Keys();
  ASSERT_TRUE(StartSealing());
  const std::string record = SealOrderLine(kLine, keys.publicKey);

  EXPECT_TRUE(record.starts_with(kSealedRecordPrefix)) << record;
  EXPECT_EQ(record.find('\n'), record.size() - 1) << "one line, ended by CR LF";
  EXPECT_TRUE(record.ends_with("\r\n"));
  EXPECT_EQ(record.find("4111"), std::string::npos) << record;
  EXPECT_NE(SealOrderLine(kLine, keys.publicKey), record) << "each seal is its own";

  const OrderRecord read = ReadOrderRecord(OrderFileLine{.number = 1, .bytes = record});
  ASSERT_EQ(read.kind, RecordKind::sealed) << read.fault;
  EXPECT_EQ(OpenSealedBox(read.box, keys), kLine);
  EXPECT_EQ(OpenSealedBox(read.box, Keys()), std::nullopt) << "another merchant's key";
  std::string damaged = read.box;
  damaged[damaged.size() / 2] ^= 1;
  EXPECT_EQ(OpenSealedBox(damaged, keys), std::nullopt);
}

TEST(SealedRecord, OfTheSecondVersionCarriesTheFactsBesideTheLine) {
  const OrderKeyPair keys = Keys();
  ASSERT_TRUE(StartSealing());
  const OrderFacts facts{.orderId = "7KQ2M-9XHTA",
                         .time = "2027-01-02T12:42:53+00:00",
                         .node = "1",
                         .userNumber = "42",
                         .userName = "Jane\x1b",
                         .item = "C",
                         .method = "P",
                         .amountCents = "2500",
                         .currency = "USD"};
  const std::string record = SealOrderRecord(kLine, facts, keys.publicKey);
  EXPECT_TRUE(record.starts_with(kSealedFactsRecordPrefix)) << record;
  EXPECT_EQ(record.find('\n'), record.size() - 1);
  EXPECT_EQ(record.find("Jane"), std::string::npos);

  const OrderRecord read = ReadOrderRecord(OrderFileLine{.number = 1, .bytes = record});
  ASSERT_EQ(read.kind, RecordKind::sealed) << read.fault;
  EXPECT_EQ(read.sealedVersion, 2);
  const std::optional<std::string> plain = OpenSealedBox(read.box, keys);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, kLine + OrderFactsText(facts));
  const OrderRecord opened = ReadOpenedRecord(*plain, 2);
  ASSERT_EQ(opened.kind, RecordKind::plain) << opened.fault;
  EXPECT_EQ(opened.fields[0], "KESTREL-0042");
  EXPECT_EQ(opened.facts, facts);

  // The first version stays readable, and has no facts.
  const OrderRecord first =
      ReadOrderRecord(OrderFileLine{.number = 1, .bytes = SealOrderLine(kLine, keys.publicKey)});
  EXPECT_EQ(first.sealedVersion, 1);
  const OrderRecord firstOpened = ReadOpenedRecord(*OpenSealedBox(first.box, keys), 1);
  EXPECT_EQ(firstOpened.kind, RecordKind::plain);
  EXPECT_FALSE(firstOpened.facts);
}

TEST(SealedRecord, OfTheSecondVersionIsRefusedWhenItsLineOrFactsAreUnsound) {
  const struct {
    const char* name;
    std::string plain;
  } cases[] = {
      {"facts without an order line", "order_id=7KQ2M-9XHTA\r\n"},
      {"a line of 24 fields", kLine.substr(kLine.find(',') + 1) + "node=1\r\n"},
      {"the line ended by LF alone", kLine.substr(0, kLine.size() - 2) + "\nnode=1\r\n"},
      {"damaged facts", kLine + "node=1\r\nnode=2\r\n"},
      {"facts cut short", kLine + "node=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderRecord opened = ReadOpenedRecord(c.plain, 2);
    EXPECT_EQ(opened.kind, RecordKind::bad);
    EXPECT_FALSE(opened.fault.empty());
  }
  // A first-version record holding facts is no single order line.
  EXPECT_EQ(ReadOpenedRecord(kLine + "node=1\r\n", 1).kind, RecordKind::bad);
}

TEST(KeyFiles, ReadBackWhatKeyFileTextWrites) {
  const OrderKeyPair keys = Keys();
  const std::string publicText = KeyFileText(keys.publicKey, kPublicKeyPrefix);
  const std::string secretText = KeyFileText(keys.secretKey, kSecretKeyPrefix);
  EXPECT_TRUE(publicText.ends_with('\n'));
  EXPECT_EQ(publicText.find('\n'), publicText.size() - 1);

  const Result<OrderKeyBytes> publicKey = ParseKeyFile(publicText, kPublicKeyPrefix);
  ASSERT_TRUE(publicKey.Ok());
  EXPECT_EQ(*publicKey, keys.publicKey);

  // The public half is derived from the secret file alone, and opens what the public key sealed.
  const Result<OrderKeyPair> pair = ParseSecretKeyFile(secretText);
  ASSERT_TRUE(pair.Ok());
  EXPECT_EQ(pair->publicKey, keys.publicKey);

  // An editor that saved the file with CR LF changes nothing.
  std::string crLf = publicText;
  crLf.insert(crLf.size() - 1, "\r");
  EXPECT_TRUE(ParseKeyFile(crLf, kPublicKeyPrefix).Ok());
}

TEST(KeyFiles, RefuseWhatIsNoKeyOfTheirKind) {
  const OrderKeyPair keys = Keys();
  const std::string publicText = KeyFileText(keys.publicKey, kPublicKeyPrefix);
  const std::string body = publicText.substr(kPublicKeyPrefix.size() + 1);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"the secret key", KeyFileText(keys.secretKey, kSecretKeyPrefix)},
      {"no blank after the prefix", std::string(kPublicKeyPrefix) + body},
      {"the base64 cut short", publicText.substr(0, publicText.size() - 6) + "\n"},
      {"a key of 33 bytes", std::string(kPublicKeyPrefix) + " " + Base64(std::string(33, 'k'))},
      {"a second line", publicText + publicText},
      {"not base64", std::string(kPublicKeyPrefix) + " " + std::string(43, '#') + "="},
      {"binary", std::string("\0\x01\xff", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ParseKeyFile(c.bytes, kPublicKeyPrefix).Ok());
  }
  EXPECT_FALSE(ParseSecretKeyFile(publicText).Ok()) << "the public key is no secret key";
}

TEST(Base64, DecodesOnlyStrictPaddedText) {
  EXPECT_EQ(Base64("ab"), "YWI=");
  EXPECT_EQ(FromBase64("YWI="), "ab");
  EXPECT_EQ(FromBase64(""), "");
  for (const char* bad : {"YWI", "YW I=", "YWI=\n", "YWI==", "Y", "YWI*"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(FromBase64(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace tallypay
