// The caller's keystrokes of whole purchases from the main menu to the end of the door, one per
// payment method, on the standard fixture files; and the numbers each one types that must never
// show anywhere but the order file.
#pragma once

#include <string>
#include <vector>

#include "support/door_fixture.h"
#include "support/typed_steps.h"

namespace tallypay::testing {

struct PurchaseScript {
  PurchaseScript(const char* scriptName, std::vector<TypedStep> typed,
                 std::vector<std::string> numbers = {})
      : name(scriptName),
        steps(std::move(typed)),
        keys(JoinedKeys(steps)),
        secrets(std::move(numbers)) {}

  const char* name;
  // From the main menu to the end of the door, the note declined: in steps for a caller who
  // waits for each box after an input that ends by itself, and all the keys in one.
  std::vector<TypedStep> steps;
  std::string keys;
  // The card, account, routing and identity numbers typed, in every form they are typed or
  // stored in.
  std::vector<std::string> secrets;
};

// Card, personal check, company check and savings withdrawal.
[[nodiscard]] const std::vector<PurchaseScript>& PurchaseScripts();

// Whole purchases over a real link, from the main menu to the end of the door: a Visa card for
// item A ("JOHN DOE", 4111111111111111), and a personal check for item B (account 12345678,
// routing 123456780, the identity by social security number 123456789). Typed in steps, each
// once the box after an input that ends by itself shows, so no key of theirs is dropped as
// typed ahead.
[[nodiscard]] const PurchaseScript& LinkCardPurchase();
[[nodiscard]] const PurchaseScript& LinkCheckPurchase();

// A remote ANSI call at 9600 bps on COM1 (the standard files otherwise).
inline const SfDoorsFields kRemoteCallFields{.baudRate = 9600, .comPort = 1};

// The door files of a remote ANSI call, the terminal answering the probes, and the keys queued
// once the probes are over: each key a script event of its own, so that the door waits for every
// one of them.
void QueuePurchase(DoorFixture& fixture, const PurchaseScript& purchase);

}  // namespace tallypay::testing
