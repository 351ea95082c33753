// The list selector with its countdown, and the mouse operations.
#pragma once

#include <cstdint>

// The cursor occupies columns column..column+3 of rows firstRow..firstRow+itemCount-1.
// timeLimit > 0: countdown of that many seconds, ESC ignored; 0: no countdown, ESC
// ignored; < 0: no countdown, ESC accepted.  Returns +k for item k chosen, -k for ESC or a
// time-out; timeLimit comes back as the countdown time used in tenths of a second.
int16_t SelectFromList(int16_t& column, int16_t& firstRow, int16_t& itemCount, int16_t& timeLimit);
// Convenience for literal arguments.
int16_t SelectFromList(int16_t column, int16_t firstRow, int16_t itemCount);

int16_t MouseClicked();   // -1 once per new press of the left button
int16_t DetectMouse();    // the driver's answer to reset, 0 when there is none
void SetMouseRows(int16_t n);
int16_t MouseRow();
void PlaceMouse(int16_t n);

void ResetSelector();
