// The square-wave synthesiser.
#include "platform/audio_synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// The integral of the +1/-1 square wave (high for the first half of each cycle) from
// phase 0 to phase x, in cycles.  Whole cycles add nothing.
double SquareIntegral(double x) {
  double u = x - std::floor(x);
  return u < 0.5 ? u : 1.0 - u;
}

// Mean of the square wave of `hz` over [a, b), seconds since the tone began.
double SquareMean(double hz, double a, double b) {
  double x0 = a * hz, x1 = b * hz;
  if (x1 <= x0) return 0;
  return (SquareIntegral(x1) - SquareIntegral(x0)) / (x1 - x0);
}

// 0..1: the fade at the edges of a tone that border silence.
double Envelope(const ToneSegment& s, double t) {
  double ramp = std::min(kToneEdgeSeconds, (s.soundEnd - s.start) / 4);
  if (ramp <= 0) return 0;
  double e = 1;
  if (s.rampIn) e = std::min(e, (t - s.start) / ramp);
  if (s.rampOut) e = std::min(e, (s.soundEnd - t) / ramp);
  return std::clamp(e, 0.0, 1.0);
}

}  // namespace

void RenderTones(std::span<const ToneSegment> music, std::span<const ToneSegment> overlay,
                 double from, int16_t* out, int count, int sampleRate) {
  if (count <= 0 || sampleRate <= 0) return;
  const double dt = 1.0 / sampleRate;
  const double to = from + count * dt;

  // Segments do not overlap, so their sound ends are sorted too.
  auto m = std::upper_bound(music.begin(), music.end(), from,
                            [](double t, const ToneSegment& s) { return t < s.soundEnd; });
  std::vector<const ToneSegment*> beeps;
  for (const ToneSegment& b : overlay)
    if (b.frequency > 0 && b.soundEnd > from && b.start < to) beeps.push_back(&b);

  if (beeps.empty() && (m == music.end() || m->start >= to)) {  // silence: the usual case
    std::fill(out, out + count, int16_t{0});
    return;
  }
  for (int i = 0; i < count; ++i) {
    double t0 = from + i * dt;
    double t1 = t0 + dt;
    double mid = t0 + dt / 2;
    while (m != music.end() && m->soundEnd <= mid) ++m;
    double v = 0;
    if (m != music.end() && m->start <= mid && m->frequency > 0)
      v = Envelope(*m, mid) * SquareMean(m->frequency, t0 - m->start, t1 - m->start);
    const ToneSegment* beep = nullptr;
    for (const ToneSegment* b : beeps)
      if (b->start <= mid && mid < b->soundEnd) beep = b;  // the latest one started
    if (beep) {
      double e = Envelope(*beep, mid);
      v = v * (1 - e) + e * SquareMean(beep->frequency, t0 - beep->start, t1 - beep->start);
    }
    out[i] = static_cast<int16_t>(std::lround(v * kToneAmplitude));
  }
}

}  // namespace platform
