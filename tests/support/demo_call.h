// The bundled demo BBS as an in-process remote call: its screen files and items, a caller at
// 38400 bps whose terminal answers the ANSI probe. For the README's pictures and for the tests
// that follow the caller's screen through a purchase.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/door_fixture.h"

namespace tallypay::testing {

// Copies the demo directory's files into the fixture and writes the call's door.cfg and
// SFDOORS.DAT over the demo's own.
void SetUpDemoCall(DoorFixture& fixture, const std::filesystem::path& demo);

// Item C of the demo bought by Visa card, from the payment menu up to the review screen: the
// card choice, the notice, the card type and the ten card fields, each confirmed. One burst each.
[[nodiscard]] const std::vector<std::string>& DemoCardEntriesToTheReview();

}  // namespace tallypay::testing
