// Payment numbers must not outlive their use in memory: bytes wiped so that the compiler cannot
// leave the wipe out (sodium_memzero), the stack the forms ran on wiped once they are done, and
// the buffers that hold the numbers kept out of swap where the system allows (sodium_mlock).
#pragma once

#include <cstddef>
#include <string>

#include "text/text.h"

namespace tallypay {

void WipeBytes(void* data, std::size_t size);

template <std::size_t N>
void Wipe(Text<N>& text) {
  WipeBytes(&text, sizeof text);
}

// Every byte the string has room for, then the string is empty.
void Wipe(std::string& text);

// Zeroes the stack below the caller's frame, where the frames of the functions it has called
// lie dead with what they held.
void WipeStackBelow();

// Keeps the pages of the bytes in memory, never written to swap (nor to a core dump); false where
// the system does not allow it (a limit on locked memory). They stay so until the door ends.
bool KeepOutOfSwap(const void* data, std::size_t size);

// The same for the stack below the caller's frame, as deep as the door's own calls go.
bool KeepStackBelowOutOfSwap();

}  // namespace tallypay
