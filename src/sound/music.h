// Background tunes fed note by note, the tunes' data, and the sound test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The tunes, by the screen that plays them (the sound test takes the numbers).
enum Tune : int16_t {
  kTuneOpening = 0,
  kTuneStageClear = 1,
  kTuneBonusStage = 2,
  kTunePlayerChoice = 3,
  kTuneGameStart = 4,
  kTuneGameOver = 5,
  kTuneGenreSelection = 6,
  kTuneChance = 7,
  kTuneChanceWon = 8,
  kTuneChanceMissed = 9,
  kTuneRanking = 10,
  kTuneAllClear = 11,
};

// Starts tune 0-11 in the background and returns at once; other numbers play nothing.
// Silent when sound is off.
void PlayTune(int16_t tune);
// A non-empty text starts it as the tune from its first character; an empty one goes on
// with the current tune.  Queues the next note (and the rests and octave changes before it).
void FeedTune(std::string_view text);
// The refill handler PlayTune installs: runs when fewer than 4 notes wait.
void OnMusicQueueLow();
// Queues one tune note as the eight-note figure alternating with the octave below.
// `note`: its letter followed by "+" or a blank.
void QueueNote(std::string_view note);
// Stops a repeating tune after its queued notes and waits until the queue is empty.
void WaitTuneEnd();
// The sound test screen: type a tune number and Enter; Enter on an empty field returns.
void SoundTest();

void ResetMusic();
