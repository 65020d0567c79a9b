#include "support/purchase_scripts.h"

namespace tallypay::testing {

namespace {
// The address prompts every method asks, in order.
const std::string kAddressKeys =
    "12 Main St.\rY"
    "fayetteville\rY"
    "ncY"
    "28311\rY"
    "usa\rY"
    "9105550147Y";
}  // namespace

const std::vector<PurchaseScript>& PurchaseScripts() {
  static const std::vector<PurchaseScript> scripts = {
      {"card",
       "cy1xv4111-1111-1111-1111\rY1229Yann lee\rY" + kAddressKeys + "s\rn",
       {"4111-1111-1111-1111", "4111111111111111"}},
      {"personal check",
       "ay2\ryann\rYlee\rYbob\rYlee\rY98765432\rY1001\rY123456780Y" + kAddressKeys +
           "dncYab-1234\rYs\r\rn",
       {"98765432", "123456780", "AB-1234", "NCAB-1234"}},
      {"company check",
       "by4\ryacme tools\rYann\rYlee\rY55667788\rY1002\rY444444400Y" + kAddressKeys +
           "s123456789Ys\r\rn",
       {"55667788", "444444400", "123456789", "123-45-6789"}},
      {"savings",
       "dy3\ryann\rYlee\rY\rY\rY24681357\rY12345678\rY" + kAddressKeys + "s987654321Ys\r\rn",
       {"24681357", "12345678", "987654321", "987-65-4321"}},
  };
  return scripts;
}

const PurchaseScript& LinkCardPurchase() {
  static const PurchaseScript script = {
      "card over a link",
      "ay1xv4111111111111111\ry0529yJOHN DOE\ry1 Main Street\ryRALEIGH\rynsy27601\ryUSA\ry"
      "9195550100ys\rn",
      {"4111111111111111"}};
  return script;
}

const PurchaseScript& LinkCheckPurchase() {
  static const PurchaseScript script = {
      "personal check over a link",
      "by2\ryJOHN\ryDOE\ry\ry12345678\ry1001\ry123456780y1 Main Street\ryRALEIGH\ryncy27601\ry"
      "USA\ry9195550100ys123456789ys\r\rn",
      {"12345678", "123456780", "123456789", "123-45-6789"}};
  return script;
}

void QueuePurchase(DoorFixture& fixture, const PurchaseScript& purchase) {
  fixture.StandardFiles(kRemoteCallFields);
  fixture.link.answerAnsi = true;
  double delay = 10;
  for (const char key : purchase.keys) {
    fixture.Caller(std::string(1, key), delay);
    delay = 0;
  }
}

}  // namespace tallypay::testing
