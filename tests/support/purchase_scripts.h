// The caller's keystrokes of whole purchases from the main menu to the end of the door, one per
// payment method, on the standard fixture files; and the numbers each one types that must never
// show anywhere but the order file.
#pragma once

#include <string>
#include <vector>

#include "support/door_fixture.h"

namespace tallypay::testing {

struct PurchaseScript {
  const char* name;
  std::string keys;  // from the main menu to the end of the door, the note declined
  // The card, account, routing and identity numbers typed, in every form they are typed or
  // stored in.
  std::vector<std::string> secrets;
};

// Card, personal check, company check and savings withdrawal.
[[nodiscard]] const std::vector<PurchaseScript>& PurchaseScripts();

// Whole purchases typed in one go over a real link, from the main menu to the end of the door:
// a Visa card for item A, and a personal check for item B with the identity by social security
// number. No key of theirs is lost to a screen that drops what was typed ahead.
[[nodiscard]] const PurchaseScript& LinkCardPurchase();
[[nodiscard]] const PurchaseScript& LinkCheckPurchase();

// A remote ANSI call at 9600 bps on COM1 (the standard files otherwise).
inline const SfDoorsFields kRemoteCallFields{.baudRate = 9600, .comPort = 1};

// The door files of a remote ANSI call, the terminal answering the probes, and the keys queued
// once the probes are over: each key a script event of its own, so that the door waits for every
// one of them.
void QueuePurchase(DoorFixture& fixture, const PurchaseScript& purchase);

}  // namespace tallypay::testing
