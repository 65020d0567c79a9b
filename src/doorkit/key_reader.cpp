// The upper-casing key readers every menu, form and question uses.
#include "doorkit/key_reader.h"

#include "text/text.h"

namespace tallypay {

char ReadUpperKey(Door& door) {
  return UpperCaseChar(static_cast<char>(door.DoorGetKey()));
}

char ReadAcceptedKey(Door& door, std::string_view accepted) {
  for (;;) {
    const char key = ReadUpperKey(door);
    if (accepted.find(key) != std::string_view::npos) return key;
  }
}

}  // namespace tallypay
