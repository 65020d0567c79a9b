// Sealed orders on the real binaries: the merchant makes a key pair with tallypay-orders, the
// door seals a card and a check purchase to it, and the tool opens, lists and verifies the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "orders/order_file.h"
#include "support/door_fixture.h"
#include "support/program_run.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

// The order lines with their dates made alike, in case the runs straddled midnight.
std::string WithoutDates(const std::string& lines) {
  std::string alike;
  OrderFileSplitter splitter([&](const OrderFileLine& line) {
    std::string text(line.bytes);
    const OrderRecord record = ReadOrderRecord(line);
    if (record.kind == RecordKind::plain) {
      const std::string_view date = record.fields[order_field::kDate - 1];
      text.replace(static_cast<std::size_t>(date.data() - line.bytes.data()), date.size(), "DATE");
    }
    alike += text;
  });
  splitter.Feed(lines);
  splitter.Finish();
  return alike;
}

TEST(SealedOrdersEndToEnd, TheToolOpensListsAndVerifiesWhatTheDoorSealed) {
  const TempDir keys;
  const ProgramRun keygen =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"keygen", "merchant.pub", "merchant.sec"}, keys.Path());
  ASSERT_EQ(keygen.code, 0) << keygen.err;
  struct stat secret {};
  ASSERT_EQ(::stat((keys.Path() / "merchant.sec").c_str(), &secret), 0);
  EXPECT_EQ(secret.st_mode & 0777, 0600u);

  const TempDir sealedDir;
  const TempDir plainDir;
  for (const TempDir* dir : {&sealedDir, &plainDir}) {
    dir->Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  }
  const PurchaseScript& card = LinkCardPurchase();
  const PurchaseScript& check = LinkCheckPurchase();
  for (const PurchaseScript* script : {&card, &check}) {
    SCOPED_TRACE(script->name);
    PurchaseInDirectory(TALLYPAY_BINARY, sealedDir, *script,
                        (keys.Path() / "merchant.pub").string());
    PurchaseInDirectory(TALLYPAY_BINARY, plainDir, *script, "");
  }

  const std::string sealed = sealedDir.Read("ORDERS.TXT");
  const std::string plain = plainDir.Read("ORDERS.TXT");
  ASSERT_EQ(plain.find("\"KESTREL-0042\",\"P\""), 0u) << plain;
  ASSERT_NE(sealed.find("\r\n"), sealed.size() - 2) << "two records:\n" << sealed;
  for (const PurchaseScript* script : {&card, &check}) {
    for (const std::string& number : script->secrets) {
      EXPECT_EQ(sealed.find(number), std::string::npos) << number << " in\n" << sealed;
    }
  }

  const std::string secretKey = (keys.Path() / "merchant.sec").string();
  const ProgramRun open = RunProgram(TALLYPAY_ORDERS_TOOL,
                                     {"open", "--key", secretKey, "ORDERS.TXT"}, sealedDir.Path());
  EXPECT_EQ(open.code, 0) << open.err;
  EXPECT_EQ(WithoutDates(open.out), WithoutDates(plain));

  const ProgramRun list = RunProgram(TALLYPAY_ORDERS_TOOL,
                                     {"list", "--key", secretKey, "ORDERS.TXT"}, sealedDir.Path());
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("card 411111******1111"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("routing *****6780 account ****5678 ssn *******6789"), std::string::npos)
      << list.out;
  for (const PurchaseScript* script : {&card, &check}) {
    for (const std::string& number : script->secrets) {
      EXPECT_EQ(list.out.find(number), std::string::npos) << number << " in\n" << list.out;
    }
  }

  const ProgramRun verify =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"verify", "ORDERS.TXT"}, sealedDir.Path());
  EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.out, "ORDERS.TXT: 2 lines: 0 plain, 2 sealed, 0 bad\n");

  // A character lost from the middle of the second record, as a careless editor might.
  std::string damaged = sealed;
  damaged.erase(sealed.find("\r\n") + 2 + 40, 1);
  sealedDir.Write("ORDERS.TXT", damaged);
  const ProgramRun flagged =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"verify", "ORDERS.TXT"}, sealedDir.Path());
  EXPECT_EQ(flagged.code, 1);
  EXPECT_EQ(flagged.out,
            "ORDERS.TXT:2: a damaged sealed record (not base64)\n"
            "ORDERS.TXT: 2 lines: 0 plain, 1 sealed, 1 bad\n");
}

}  // namespace
}  // namespace tallypay::testing
