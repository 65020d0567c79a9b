// Ending the door from anywhere: one small type thrown up to RunDoor, the only place that catches
// it. It is deliberately not a std::exception, so that no general handler can swallow it.
#pragma once

namespace tallypay {

struct DoorExit {
  int code = 0;
};

[[noreturn]] inline void EndDoor(int code) {
  throw DoorExit{code};
}

}  // namespace tallypay
