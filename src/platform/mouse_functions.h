// The mouse driver's function numbers (AX of software interrupt 0x33), as the program calls
// them and the machine answers them.
#pragma once

namespace platform {

enum MouseFunction : int {
  kMouseReset = 0,          // AX -1 and BX buttons when a driver answers, else AX 0
  kMouseState = 3,          // BX buttons held (bit 0 left), DX vertical position
  kMouseSetPosition = 4,    // DX vertical position
  kMousePressInfo = 5,      // AX buttons held; BX presses since the last call, DX position
  kMouseVerticalRange = 8,  // CX and DX: the range of the vertical position
  kMouseVerticalRangeAlt = 17,  // the same range, as the PC-98's driver numbers it
};

}  // namespace platform
