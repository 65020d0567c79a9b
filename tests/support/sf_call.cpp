#include "support/sf_call.h"

namespace tallypay::testing {

void WriteSfCall(DoorProcess& door, const SfDoorsFields& fields) {
  door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(fields)));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
}

}  // namespace tallypay::testing
