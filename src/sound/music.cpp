// Background tunes fed note by note, and the sound test.
#include "sound/music.h"

#include <array>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace {

std::string tuneText(256, ' ');  // the tune being played, 256 characters padded with blanks
int16_t tunePosition = 1;        // 1-based position of its next character
int16_t tuneDone = 0;            // -1 once a FeedTune call has queued its note or reached the end
int16_t tuneLoops = 0;           // -1 when the tune repeats ("*")

constexpr size_t kTuneTextLength = 256;

// Set while FeedTune runs in the program's own flow: the refill handler, which runs at
// every safe point while fewer than 4 notes wait, must not feed the same tune from inside
// it.
bool feedingTune = false;
constexpr int16_t kRefillThreshold = 4;

// The tunes: note letters with "+" for sharp, "R" an eighth rest, "<" ">" octave changes,
// "*" at the end to start again.
constexpr std::array<const char*, 12> kTunes = {
    "GFGEG>CEEEC<GAGA>FFFDFE<EE>ED<DD>DCR<GRC",
    "CEG>C<G>C<AFA>CCCC",
    "EFF+GGG",
    "ERRRERRRGRGRGRGRERRRERRRGRGRGRGR<BRRRBRRR>DRDRDRDR<BRRRBRRR>DRDRDRDR*",
    ">GEGEGEGEFDFDFDFDGG",
    ">EC<A>D<BG>C<AFBBBB",
    ">CRRR<GRRR>CRRC<GRG+RARRRERRRARRGARBR*",
    "A>CGE",
    "EREFGRARBBBBB",
    "CC>C<DDBEEADDBCC",
    "EEEEGGGGGGEEGGBBA+A+A+A+FFFFFFFFFFFFEEEEGGGGGGEEGGBB>CCCCCCCCCCCCCCCC<*",
    "GRGGA+A+A+A+A+RGRGRA+RARAA>CCCCCR<AR>CRD+RDRRCDDDD<DRRCDDDD>DRRCDDDDDDDDDDDDD",
};

std::string Padded(std::string_view text) {
  std::string s(text.substr(0, kTuneTextLength));
  s.resize(kTuneTextLength, ' ');
  return s;
}

// The character at a 1-based position of tuneText; a blank beyond its end.
char TuneChar(int position) {
  if (position < 1 || position > static_cast<int>(tuneText.size())) return ' ';
  return tuneText[position - 1];
}

}  // namespace

void ResetMusic() {
  tuneText = Padded("");
  tunePosition = 1;
  tuneDone = 0;
  tuneLoops = 0;
  feedingTune = false;
}

void PlayTune(int16_t tune) {
  if (soundEnabled == 0) return;
  // The settings come first: PlayMusic is a safe point, and a handler still feeding the
  // tune before must go on with that tune's text, not with the new one.
  PlayMusic("MBMLT180L64O3");
  std::string_view text = tune >= 0 && tune < static_cast<int16_t>(kTunes.size()) ? kTunes[tune] : "";
  tuneText = Padded(text);
  tuneLoops = text.find('*') != std::string_view::npos ? -1 : 0;
  SetMusicQueueHandler(kRefillThreshold, OnMusicQueueLow, -1);
  FeedTune(text);
}

void FeedTune(std::string_view text) {
  if (!text.empty()) {
    tuneText = Padded(text);
    tunePosition = 1;
  }
  feedingTune = true;
  tuneDone = 0;
  // A text that went round twice in one call without a note holds none: end it there.
  int restarts = 0;
  while (!tuneDone) {
    char c = TuneChar(tunePosition);
    if (c == '*' && ++restarts < 2) {
      tunePosition = 1;
    } else if (c == ' ' || c == '*') {
      tuneDone = -1;
      SetMusicQueueHandler(kRefillThreshold, OnMusicQueueLow, 0);
    } else if (c == 'R') {
      PlayMusic("L8N0L64");
      ++tunePosition;
    } else if (c >= 'A' && c <= 'G') {
      std::string note(1, c);
      if (TuneChar(tunePosition + 1) == '+') {
        note += '+';
        ++tunePosition;
      } else {
        note += ' ';
      }
      QueueNote(note);
      ++tunePosition;
      tuneDone = -1;
    } else if (c == '<' || c == '>') {
      PlayMusic(std::string(1, c));
      ++tunePosition;
    } else {
      ++tunePosition;  // no other character belongs in a tune
    }
  }
  feedingTune = false;
}

void OnMusicQueueLow() {
  if (!feedingTune) FeedTune("");
}

void QueueNote(std::string_view note) {
  std::string lower = "<" + std::string(note) + ">";
  for (int i = 0; i < 4; ++i) {
    PlayMusic(note);
    PlayMusic(lower);
  }
}

void WaitTuneEnd() {
  if (tuneLoops) SetMusicQueueHandler(kRefillThreshold, OnMusicQueueLow, 0);
  auto& m = platform::TheMachine();
  while (MusicQueueLength() > 0) {
    double change = m.beeper().NextQueueChange(m.Now());
    if (change < 0) break;
    m.WaitUntil(change);
  }
}

void SoundTest() {
  ClearScreen();
  PutLine("KORVA SOUND TEST");
  std::string field;
  do {
    MoveCursor(3, 1);
    PutText("SOUND NUMBER:");
    field = "  ";
    while (true) {
      MoveCursor(3, 14);
      PutText(field);
      std::string key;
      while (key.empty()) key = ReadKey();
      if (key == platform::kKeyEnter) break;
      if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        field = std::string(1, field[1]) + key;
      } else if (key == platform::kKeyBackspace) {
        field = std::string(" ") + field[0];
      }
    }
    if (field != "  ") {
      int16_t tune = 0;
      for (char c : field)
        if (c != ' ') tune = static_cast<int16_t>(tune * 10 + (c - '0'));
      PlayTune(tune);
    }
  } while (field != "  ");
}
