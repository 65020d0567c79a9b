// The in-process door fixture on a scratch directory of the real file system, for the tests that
// prove the POSIX files behave as the fake ones do.
#pragma once

#include "platform/posix/posix_files.h"
#include "support/door_fixture.h"
#include "support/temp_dir.h"

namespace tallypay::testing {

struct DoorOnDisk {
  TempDir dir;
  PosixFiles files;
  DoorFixture fixture{files, dir};
};

}  // namespace tallypay::testing
