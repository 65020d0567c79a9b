#include "support/purchase_scripts.h"

namespace tallypay::testing {

namespace {
// The address prompts every method asks, in order: up to the state, which ends by itself, and
// from the zip code to the telephone number, which does too.
const std::string kAddressToTheState = "12 Main St.\rYfayetteville\rYnc";
const std::string kAddressFromTheZipCode = "Y28311\rYusa\rY9105550147";
}  // namespace

const std::vector<PurchaseScript>& PurchaseScripts() {
  static const std::vector<PurchaseScript> scripts = {
      {"card",
       {{"cy1xv4111-1111-1111-1111\rY1239", "12/39"},
        {"Yann lee\rY" + kAddressToTheState, "NC"},
        {kAddressFromTheZipCode, "910-555-0147"},
        {"Ys\rn", ""}},
       {"4111-1111-1111-1111", "4111111111111111"}},
      {"personal check",
       {{"ay2\ryann\rYlee\rYbob\rYlee\rY98765432\rY1001\rY123456780", "123456780"},
        {"Y" + kAddressToTheState, "NC"},
        {kAddressFromTheZipCode, "910-555-0147"},
        {"Ydnc", "NC"},
        {"Yab-1234\rYs\r\rn", ""}},
       {"98765432", "123456780", "AB-1234", "NCAB-1234"}},
      {"company check",
       {{"by4\ryacme tools\rYann\rYlee\rY55667788\rY1002\rY444444400", "444444400"},
        {"Y" + kAddressToTheState, "NC"},
        {kAddressFromTheZipCode, "910-555-0147"},
        {"Ys123456789", "123-45-6789"},
        {"Ys\r\rn", ""}},
       {"55667788", "444444400", "123456789", "123-45-6789"}},
      {"savings",
       {{"dy3\ryann\rYlee\rY\rY\rY24681357\rY12345678\rY" + kAddressToTheState, "NC"},
        {kAddressFromTheZipCode, "910-555-0147"},
        {"Ys987654321", "987-65-4321"},
        {"Ys\r\rn", ""}},
       {"24681357", "12345678", "987654321", "987-65-4321"}},
  };
  return scripts;
}

const PurchaseScript& LinkCardPurchase() {
  // Confirmation, payment menu, card notice, card type, the ten card fields each confirmed,
  // save, the thank-you prompt, no note.
  static const PurchaseScript script = {"card over a link",
                                        {{"ay1xv4111111111111111\ry0539", "05/39"},
                                         {"yJOHN DOE\ry1 Main Street\ryRALEIGH\ryns", "NS"},
                                         {"y27601\ryUSA\ry9195550100", "919-555-0100"},
                                         {"ys\rn", ""}},
                                        {"4111111111111111"}};
  return script;
}

const PurchaseScript& LinkCheckPurchase() {
  // Readiness, names (no joint account), account, check number, routing, the address, the
  // identity by social security number, save, the completion text, the thank-you prompt, no
  // note.
  static const PurchaseScript script = {
      "personal check over a link",
      {{"by2\ryJOHN\ryDOE\ry\ry12345678\ry1001\ry123456780", "123456780"},
       {"y1 Main Street\ryRALEIGH\rync", "NC"},
       {"y27601\ryUSA\ry9195550100", "919-555-0100"},
       {"ys123456789", "123-45-6789"},
       {"ys\r\rn", ""}},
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
