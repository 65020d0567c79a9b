// The door directory of an end-to-end run under an SF host: the door configuration naming the
// directory itself as the drop-file directory, SFDOORS.DAT for the caller, and TALLYPAY.DAT with
// the sample items.
#pragma once

#include <string>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/temp_dir.h"

namespace tallypay::testing {

void WriteSfCall(DoorProcess& door, const SfDoorsFields& fields = {});

// One purchase by a remote ANSI caller on a pseudo-terminal, the door (binary) run in the door
// directory shared, its orders sealed to the public key file key (none when empty).
void PurchaseInDirectory(const std::string& binary, const TempDir& shared,
                         const PurchaseScript& script, const std::string& key);

}  // namespace tallypay::testing
