// The door directory of an end-to-end run under an SF host: the door configuration naming the
// directory itself as the drop-file directory, SFDOORS.DAT for the caller, and TALLYPAY.DAT with
// the sample items.
#pragma once

#include "support/door_fixture.h"
#include "support/pty_harness.h"

namespace tallypay::testing {

void WriteSfCall(DoorProcess& door, const SfDoorsFields& fields = {});

}  // namespace tallypay::testing
