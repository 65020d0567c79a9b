// Sysop chat and the shell: until they are built the keys do nothing.
#include "doorkit/door.h"

namespace tallypay {

void Door::ChatMode() {}
void Door::DosShell() {}

}  // namespace tallypay
