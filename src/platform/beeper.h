// The beeper: a music macro interpreter feeding a timed queue of notes and rests, and a
// square-wave synthesiser that renders the queue to PCM.
//
// The queue is a timeline: each sound starts when the one before it ends, or at once when
// the queue is idle.  What consumes it is the beeper's clock:
//  - with no audio device (headless, tests), the machine clock: a sound is over when the
//    `now` passed in has reached its end, so the virtual clock plays the queue;
//  - once a front end pulls samples (Pull, on its audio thread), the sample count: the
//    queue advances exactly as far as the device has been given samples, and the `now`
//    of the other calls only converts the beeper's times to machine-clock times.  When
//    the device stops pulling for half a second the machine clock takes over again.
// Every call but Pull is made on the program's thread.  Times given and returned are the
// machine clock's seconds (Host::Now); Log and Render use the beeper's own timeline,
// which is the machine clock headless.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One sound the beeper produced, for the audio log.
struct SoundEvent {
  double start = 0;      // seconds
  double duration = 0;   // how long it sounds (a note's articulation shortens it)
  double frequency = 0;  // Hz; 0 is a rest
  double length = 0;     // how long it holds the queue (>= duration); a beep's own length
  bool beep = false;     // the warning beep, which sounds over the queue
};

class Beeper {
 public:
  Beeper();
  ~Beeper();
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;

  // Interprets a music macro string and appends its notes and rests to the queue.
  // Settings persist between calls; before the first: T120, L4, O4, "MN", "MB".
  //   "MB" background, "MF" foreground (the caller then waits until QueueEndTime()),
  //   "MN" normal (a note sounds 7/8 of its length), "ML" legato (all of it),
  //   "MS" staccato (3/4); "T" n tempo, quarter notes a minute (32-255); "L" n default
  //   length, 1 whole to 64; "O" n octave 0-6 (octave 3 begins at middle C, A3 = 440 Hz,
  //   equal temperament); "<" ">" one octave down, up; "N" n note n (1-84, 1 = C in
  //   octave 0) or, for 0, a rest of the default length; "P" n or "R" n a rest of length
  //   n; notes "A"-"G", then "+" or "#" sharp or "-" flat, then an optional length and
  //   dots (each makes it 3/2 as long).  Blanks, unknown letters and values out of range
  //   are ignored; letters may be lower case.
  void PlayMusic(std::string_view mml, double now);
  // True after "MF" until "MB".
  bool ForegroundMode() const;
  // When the last queued sound ends (<= now when the queue is empty).
  double QueueEndTime() const;
  // Notes and rests (and tones) still waiting at `now`; the one sounding is not counted.
  int QueueLength(double now) const;
  // The next moment after `now` at which QueueLength changes (when the next waiting sound
  // starts), or a negative number when nothing waits.
  double NextQueueChange(double now) const;
  // The first moment after `now` at which QueueLength falls below `threshold` (when the
  // queue's refill falls due), or the next change when it is below already; negative when
  // nothing waits.  Whoever refills only when the queue runs low need wake no sooner.
  double NextLowQueue(double now, int threshold) const;
  // A tone of `hz` for `seconds`, queued behind what is queued; hz <= 0 is a rest.
  void PlayTone(double hz, double seconds, double now);
  // The warning beep, 2000 Hz for 0.1 s from `now`.  It does not wait for the queue and
  // is not part of it: the speaker plays the beep over the music, whose timeline goes on.
  void Beep(double now);
  // When everything produced so far, beeps included, has sounded (machine clock).  Front
  // ends let it pass before closing their audio device.
  double SoundEndTime() const;
  // Forgets everything queued and logged and every setting (program restart in tests).
  void Reset();

  // Every sound produced so far, in the order it was produced.
  const std::vector<SoundEvent>& Log() const;
  // Whether the log and the timeline behind Render are kept (default on).  A front end
  // that only pulls turns it off so that a long run does not hold every note it played.
  void SetLogging(bool keep);
  // Renders [from, from + count / sampleRate) of the whole timeline as 16-bit mono
  // samples (needs logging on).  Deterministic: the same log renders the same samples.
  void Render(double from, int16_t* out, int count, int sampleRate) const;

  // The audio device's pull (any thread): renders the next `count` samples of the queue
  // at `sampleRate` and consumes them.  The first call attaches the device: from then on
  // the sample count is the queue's clock.  Buffers of up to about 1024 samples keep the
  // refill well ahead of the device.
  void Pull(int16_t* out, int count, int sampleRate);
  // The device stopped pulling (it was closed): the machine clock `now` carries the queue
  // on from the samples the device took.  The next Pull attaches a device again.
  void Detach(double now);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
