// The beeper: music macro interpreter, note queue on the beeper's clock, audio pull.
#include "platform/beeper.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <span>

#include "platform/audio_synth.h"

namespace platform {

namespace {

constexpr double kBeepHz = 2000;
constexpr double kBeepSeconds = 0.1;
// A device that has taken no samples for this long is taken to be gone.
constexpr double kStallSeconds = 0.5;
// How far NextQueueChange looks ahead at least while a device plays the queue: its
// position moves in buffer-sized steps, and a waiter must not spin between them.
constexpr double kDeviceWakeSlack = 0.001;
// Finished segments kept before they are dropped when nothing is logged.
constexpr size_t kTrimAfter = 1024;

// Semitones above C of the note letters A-G.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// Equal temperament; octave 3 begins at middle C and holds A = 440 Hz.
double NoteFrequency(int octave, int semitone) {
  return 440.0 * std::pow(2.0, (octave - 3) + (semitone - 9) / 12.0);
}

struct State {
  // Music macro settings.
  double tempo = 120;
  int length = 4;
  int octave = 4;
  double articulation = 7.0 / 8;
  bool foreground = false;

  // The queue's segments in order (all of them while logging; otherwise finished ones
  // are dropped now and then), and the first that has not finished.
  std::vector<ToneSegment> queue;
  size_t head = 0;
  std::vector<ToneSegment> beeps;
  size_t beepHead = 0;
  double queueEnd = 0;  // beeper clock: where the next queued sound starts at the earliest

  std::vector<SoundEvent> log;
  bool logging = true;

  // The beeper's clock.  Without a device: machine clock - clockOffset.  With one: the
  // time of the samples pulled so far.
  bool device = false;
  double devicePosition = 0;
  double clockOffset = 0;
  double lastSeenPosition = -1;  // device position at the last call that saw it move
  double lastAdvance = 0;        // machine clock of that call
  double hostOffset = 0;         // machine clock - beeper clock at the last call
  double lastBeeperNow = 0;
};

// Brings the beeper's clock to the machine clock `now`; returns the beeper's time.
double Sync(State& s, double now) {
  if (s.device) {
    if (s.devicePosition != s.lastSeenPosition) {
      s.lastSeenPosition = s.devicePosition;
      s.lastAdvance = now;
    } else if (now - s.lastAdvance > kStallSeconds) {
      s.device = false;
      s.clockOffset = now - s.devicePosition;
    }
  }
  double t = s.device ? s.devicePosition : now - s.clockOffset;
  s.hostOffset = now - t;
  s.lastBeeperNow = t;
  return t;
}

void Trim(std::vector<ToneSegment>& v, size_t& head, const State& s) {
  if (s.logging || head < kTrimAfter) return;
  v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(head));
  head = 0;
}

void Prune(State& s, double t) {
  while (s.head < s.queue.size() && s.queue[s.head].end <= t) ++s.head;
  while (s.beepHead < s.beeps.size() && s.beeps[s.beepHead].soundEnd <= t) ++s.beepHead;
  Trim(s.queue, s.head, s);
  Trim(s.beeps, s.beepHead, s);
}

// Appends a sound that holds the queue for `length` seconds and sounds for `sound`.
void Append(State& s, double t, double hz, double length, double sound) {
  if (!(length > 0)) return;
  if (hz <= 0) {
    hz = 0;
    sound = length;
  }
  ToneSegment seg;
  seg.start = std::max(t, s.queueEnd);
  seg.soundEnd = seg.start + std::clamp(sound, 0.0, length);
  seg.end = seg.start + length;
  seg.frequency = hz;
  if (!s.queue.empty()) {
    ToneSegment& before = s.queue.back();
    if (hz > 0 && before.frequency > 0 && before.soundEnd == seg.start) {
      before.rampOut = false;
      seg.rampIn = false;
    }
  }
  s.queue.push_back(seg);
  s.queueEnd = seg.end;
  if (s.logging) s.log.push_back({seg.start, seg.soundEnd - seg.start, hz, length, false});
}

// Reads decimal digits at `i`, blanks before them skipped; false when there are none.
bool ReadNumber(std::string_view text, size_t& i, int& value) {
  size_t skipped = i;
  while (skipped < text.size() && text[skipped] == ' ') ++skipped;
  if (skipped >= text.size() || !std::isdigit(static_cast<unsigned char>(text[skipped]))) return false;
  i = skipped;
  size_t first = i;
  long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    if (v < 100000) v = v * 10 + (text[i] - '0');
    ++i;
  }
  value = static_cast<int>(v);
  return i > first;
}

double LengthSeconds(const State& s, int length) { return 240.0 / (s.tempo * length); }

void Interpret(State& s, std::string_view mml, double t) {
  size_t i = 0;
  int n = 0;
  while (i < mml.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(mml[i++])));
    switch (c) {
      case 'M': {
        char m = i < mml.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(mml[i]))) : 0;
        bool known = true;
        if (m == 'B') s.foreground = false;
        else if (m == 'F') s.foreground = true;
        else if (m == 'L') s.articulation = 1;
        else if (m == 'N') s.articulation = 7.0 / 8;
        else if (m == 'S') s.articulation = 3.0 / 4;
        else known = false;
        if (known) ++i;
        break;
      }
      case 'T':
        if (ReadNumber(mml, i, n) && n >= 32 && n <= 255) s.tempo = n;
        break;
      case 'L':
        if (ReadNumber(mml, i, n) && n >= 1 && n <= 64) s.length = n;
        break;
      case 'O':
        if (ReadNumber(mml, i, n) && n >= 0 && n <= 6) s.octave = n;
        break;
      case '<':
        s.octave = std::max(0, s.octave - 1);
        break;
      case '>':
        s.octave = std::min(6, s.octave + 1);
        break;
      case 'N':
        if (!ReadNumber(mml, i, n)) break;
        if (n == 0) {
          Append(s, t, 0, LengthSeconds(s, s.length), 0);
        } else if (n <= 84) {
          double length = LengthSeconds(s, s.length);
          Append(s, t, NoteFrequency((n - 1) / 12, (n - 1) % 12), length, length * s.articulation);
        }
        break;
      case 'P':
      case 'R': {
        int length = s.length;
        if (ReadNumber(mml, i, n) && n >= 1 && n <= 64) length = n;
        Append(s, t, 0, LengthSeconds(s, length), 0);
        break;
      }
      default:
        if (c >= 'A' && c <= 'G') {
          int semitone = kLetterSemitone[c - 'A'];
          if (i < mml.size() && (mml[i] == '+' || mml[i] == '#')) {
            ++semitone;
            ++i;
          } else if (i < mml.size() && mml[i] == '-') {
            --semitone;
            ++i;
          }
          int length = s.length;
          if (ReadNumber(mml, i, n) && n >= 1 && n <= 64) length = n;
          double seconds = LengthSeconds(s, length);
          while (i < mml.size() && mml[i] == '.') {
            seconds *= 1.5;
            ++i;
          }
          Append(s, t, NoteFrequency(s.octave, semitone), seconds, seconds * s.articulation);
        }
        // Blanks and anything else: ignored.
        break;
    }
  }
}

}  // namespace

struct Beeper::Impl {
  std::mutex mutex;
  State s;
};

Beeper::Beeper() : impl_(std::make_unique<Impl>()) {}
Beeper::~Beeper() = default;

void Beeper::PlayMusic(std::string_view mml, double now) {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  double t = Sync(s, now);
  Prune(s, t);
  Interpret(s, mml, t);
}

bool Beeper::ForegroundMode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->s.foreground;
}

double Beeper::QueueEndTime() const {
  std::lock_guard lock(impl_->mutex);
  const State& s = impl_->s;
  return s.queueEnd + s.hostOffset;
}

int Beeper::QueueLength(double now) const {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  double t = Sync(s, now);
  Prune(s, t);
  int waiting = 0;
  for (size_t i = s.head; i < s.queue.size(); ++i)
    if (s.queue[i].start > t) ++waiting;
  return waiting;
}

double Beeper::NextQueueChange(double now) const {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  double t = Sync(s, now);
  Prune(s, t);
  for (size_t i = s.head; i < s.queue.size(); ++i) {
    if (s.queue[i].start > t) {
      double change = s.queue[i].start + s.hostOffset;
      return s.device ? std::max(change, now + kDeviceWakeSlack) : change;
    }
  }
  return -1;
}

double Beeper::NextLowQueue(double now, int threshold) const {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  double t = Sync(s, now);
  Prune(s, t);
  // The waiting sounds start in queue order: QueueLength drops below the threshold when
  // the one that leaves threshold - 1 behind it starts.
  size_t first = s.head;
  while (first < s.queue.size() && !(s.queue[first].start > t)) ++first;
  const size_t waiting = s.queue.size() - first;
  if (waiting == 0) return -1;
  const size_t keep = threshold > 1 ? static_cast<size_t>(threshold - 1) : 0;
  size_t index = waiting > keep ? s.queue.size() - 1 - keep : first;
  if (index < first) index = first;
  double change = s.queue[index].start + s.hostOffset;
  return s.device ? std::max(change, now + kDeviceWakeSlack) : change;
}

void Beeper::PlayTone(double hz, double seconds, double now) {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  double t = Sync(s, now);
  Prune(s, t);
  Append(s, t, hz, seconds, seconds);
}

void Beeper::Beep(double now) {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  double t = Sync(s, now);
  Prune(s, t);
  ToneSegment beep{t, t + kBeepSeconds, t + kBeepSeconds, kBeepHz, true, true};
  s.beeps.push_back(beep);
  if (s.logging) s.log.push_back({t, kBeepSeconds, kBeepHz, kBeepSeconds, true});
}

double Beeper::SoundEndTime() const {
  std::lock_guard lock(impl_->mutex);
  const State& s = impl_->s;
  double end = s.queueEnd;
  for (size_t i = s.beepHead; i < s.beeps.size(); ++i) end = std::max(end, s.beeps[i].soundEnd);
  return end + s.hostOffset;
}

void Beeper::Reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->s = State{};
}

const std::vector<SoundEvent>& Beeper::Log() const { return impl_->s.log; }

void Beeper::SetLogging(bool keep) {
  std::lock_guard lock(impl_->mutex);
  impl_->s.logging = keep;
}

void Beeper::Render(double from, int16_t* out, int count, int sampleRate) const {
  std::lock_guard lock(impl_->mutex);
  const State& s = impl_->s;
  RenderTones(s.queue, s.beeps, from, out, count, sampleRate);
}

void Beeper::Pull(int16_t* out, int count, int sampleRate) {
  if (count <= 0) return;
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  if (sampleRate <= 0) {
    std::fill(out, out + count, 0);
    return;
  }
  if (!s.device) {
    // The device takes over the clock where the program last saw it.
    s.device = true;
    s.devicePosition = s.lastBeeperNow;
    s.lastSeenPosition = -1;
  }
  RenderTones(std::span<const ToneSegment>(s.queue).subspan(s.head),
              std::span<const ToneSegment>(s.beeps).subspan(s.beepHead), s.devicePosition, out,
              count, sampleRate);
  s.devicePosition += static_cast<double>(count) / sampleRate;
}

void Beeper::Detach(double now) {
  std::lock_guard lock(impl_->mutex);
  State& s = impl_->s;
  if (!s.device) return;
  s.device = false;
  s.clockOffset = now - s.devicePosition;
}

}  // namespace platform
