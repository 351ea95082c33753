// Score and rate texts shared by the game and the statistics screens.
#include "stats/score_text.h"

#include <cstdint>

#include "foundation/console.h"

// The shown number of points (score x 100) right-aligned in 12 characters; the rightmost
// `width` of them.  The multiplication is 32-bit and wraps as the machine's did.
std::string FormatScore(int32_t score, int16_t width) {
  auto points = static_cast<int32_t>(static_cast<uint32_t>(score) * 100u);
  std::string field = RightAlign(NumberText(points), 12);
  if (width < 0) width = 0;
  if (width > 12) width = 12;
  return field.substr(12 - width);
}

// The correct rate in percent with one decimal, five characters.  The rate is rounded to
// tenths of a percent, halves to even; from 0.1 to 0.9 % the digit before the point is
// missing (".5"), as the field is built by moving the last digit behind a point.
std::string FormatRate(int32_t answered, int32_t correct) {
  std::string field;
  if (answered == 0) {
    field = "  --- ";
  } else {
    float rate = static_cast<float>(correct) / static_cast<float>(answered) * 1000.0f;
    int32_t rounded = RoundHalfEven(rate);
    if (rounded > INT16_MAX) rounded = INT16_MAX;
    if (rounded < INT16_MIN) rounded = INT16_MIN;
    auto v = static_cast<int16_t>(rounded);
    if (v == 0) {
      field = "   0.0";
    } else {
      field = RightAlign(NumberText(static_cast<int32_t>(v)) + " ", 6);
      char last = field[4];
      field[4] = '.';
      field[5] = last;
    }
  }
  return field.substr(field.size() - 5);
}
