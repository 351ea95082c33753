// Console services and waiting: the screen, keyboard, clock and sound operations the
// program calls, over the machine.  Rows and columns are 1-based; texts are CP932 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// ---- Screen ------------------------------------------------------------------------
void InitGraphics();
void SetTextRows(int16_t rows);
void ClearScreen();           // text and graphics cleared, cursor to row 1, column 1
void ClearTextOnly();         // text cleared, graphics kept, cursor to row 1, column 1
void MoveCursor(int16_t row, int16_t column);
void SetCursorVisible(int16_t flag);
void SetTextColor(int16_t code);  // codes 32 and above are refused (ignored)
void PutText(std::string_view text);
void PutLine(std::string_view text);
void PutBlanks(int16_t n);

// A value for PutFormatted: a number for "#" fields, a text for "&" fields.
using FormatValue = std::variant<double, std::string>;
// "#" digit places (right-aligned), "." decimal point (rounded), "&...&" text field as wide
// as both "&" and the cells between, "_" next character literally; the rest as it stands.
// The template repeats when there are more values than fields.
// PutFormatted ends the line; PutFormattedText leaves the cursor behind the text.
void PutFormatted(std::string_view pattern, std::initializer_list<FormatValue> values);
void PutFormattedText(std::string_view pattern, std::initializer_list<FormatValue> values);
std::string FormatUsing(std::string_view pattern, std::initializer_list<FormatValue> values);

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void PaintArea(int16_t x, int16_t y, const std::array<uint8_t, 8>& tile, int16_t border);
void PaintRegion(int16_t x, int16_t y, int16_t colour, int16_t border);
void DrawCircle(int16_t x, int16_t y, float radius, int16_t colour);
void SetPalette(int16_t entry, int16_t colour);
// The analog palette's I/O ports (0x6A, 0xA8, 0xAA, 0xAC, 0xAE).
void OutPort(int16_t port, int16_t value);

// ---- Keyboard ----------------------------------------------------------------------
std::string ReadKey();        // next key or "" at once
std::string WaitKey();
std::string InputLine(std::string_view prompt);
void FlushKeyboard();
// Sleeps until a key is waiting, or (mouseCounts non-zero) until the mouse button went down
// or up since the program last asked the driver: for loops that wait for a key or a click
// with nothing else to do.  The picture and the music go on meanwhile.
void WaitForInput(int16_t mouseCounts);

// ---- Clock -------------------------------------------------------------------------
std::string TodayDate();      // "YYYY-MM-DD"
std::string TimeOfDay();      // "HH:MM:SS"
float ClockSeconds();         // seconds since midnight, whole seconds

// ---- Sound -------------------------------------------------------------------------
void PlayMusic(std::string_view mml);  // in foreground mode ("MF") returns when played
int16_t MusicQueueLength();
void SetMusicQueueHandler(int16_t threshold, void (*handler)(), int16_t enabled);
void PlayTone(int16_t hz, float ticks);  // ticks of 1/18.2 s
void Beep();

// ---- Text --------------------------------------------------------------------------
std::string ToFullWidth(std::string_view text);
std::string ToHalfWidth(std::string_view text);
int32_t CharCode(std::string_view text);  // byte, 256..11535 for a 2-byte character, 0 for ""
int CharLength(std::string_view text);    // characters, a 2-byte character counting as one
// Character-wise substring: `count` characters from character `start` (1-based).
std::string CharMid(std::string_view text, int start, int count = 1 << 30);
std::string CharLeft(std::string_view text, int count);
std::string CharRight(std::string_view text, int count);
// Decimal text of a number as the BASIC STR$ gives it: a blank in front of values >= 0.
std::string NumberText(double value);
std::string NumberText(int32_t value);
// Text right-aligned in a field of `width` bytes (cut to its leftmost bytes when longer).
std::string RightAlign(std::string_view text, int width);
// The integer nearest to `value`, halves to the even neighbour.  A value beyond the 32-bit
// range gives the nearest end of it, NaN gives 0 (numbers read from a damaged file).
int32_t RoundHalfEven(double value);

// ---- Waiting -----------------------------------------------------------------------
extern int32_t loopRate;  // passes of the nominal wait loop per second (MeasureLoopRate)

// 0: calibrate; otherwise wait that many seconds (negative: no wait).
void WaitSeconds(float seconds);
// The same wait, ended early when a key is waiting (the list selector's cycle: the key is
// taken at once, and the next wait continues from this one's deadline).
void WaitSecondsOrKey(float seconds);
// `cycles` of those waits in a row, slept as one when nothing is drawn between them: it
// ends at the last one's deadline, or early when a key is waiting, and returns the index
// (0-based) of the wait the key fell into (cycles - 1 when none came), so the caller counts
// the cycles that passed from the clock's grid.  The next wait continues from the deadline
// of that wait, as after WaitSecondsOrKey.
int16_t WaitCyclesOrKey(float seconds, int16_t cycles);
int32_t MeasureLoopRate();

[[noreturn]] void EndProgram();

// Restores the console's state for a program restarted in-process (tests).
void ResetConsole();
