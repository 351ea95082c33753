// The machine as a front end sees it: compose the picture, feed keys and the mouse, pull
// the audio, and know when the picture next changes by itself.
//
// A front end builds a Machine on its Host and then speaks to it only through this face;
// the machine hands the same face to Host::Service at every safe point.  The program never
// sees it.  Every call but PullAudio is made on the program's (main) thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/beeper.h"
#include "platform/machine.h"

namespace platform {

class FrontEndFace {
 public:
  explicit FrontEndFace(Machine& machine) : m_(&machine) {}

  // ---- Clock -----------------------------------------------------------------------
  double Now() const { return m_->Now(); }

  // ---- Input -----------------------------------------------------------------------
  // One key: a character's 1 or 2 bytes (CP932), or one of keys.h.
  void PushKey(std::string key) { m_->PushKey(std::move(key)); }
  // Whether keys wait that the program has not read yet.
  bool KeyPending() const { return m_->KeyPending(); }
  void MoveMouse(int dy) { m_->MoveMouse(dy); }          // relative vertical motion
  void SetMouseButton(bool down) { m_->SetMouseButton(down); }  // the left button
  // Whether a mouse driver answers the program's reset (default yes).
  void InstallMouseDriver(bool present) { m_->mouse().present = present; }
  // Whether the program asked for the mouse and the driver answered: from then on a front
  // end reports its pointer.
  bool MouseRequested() const { return m_->mouse_.requested; }
  const MouseState& mouse() const { return m_->mouse_; }

  // ---- Picture ---------------------------------------------------------------------
  int textRows() const { return m_->textRows(); }
  int cursorRow() const { return m_->cursorRow(); }
  int cursorColumn() const { return m_->cursorColumn(); }
  bool cursorVisible() const { return m_->cursorVisible(); }
  const TextCell& Cell(int row, int column) const { return m_->Cell(row, column); }
  uint8_t Pixel(int x, int y) const { return m_->Pixel(x, y); }
  // The 0xRRGGBB colour in which graphics colour `entry` shows now.
  uint32_t PaletteColour(int entry) const { return m_->PaletteColour(entry); }
  // The text screen as UTF-8, one line per row, trailing blanks removed.
  std::string ScreenText() const { return m_->ScreenText(); }
  // Does the text (UTF-8) appear on one row of the screen?
  bool ScreenContains(std::string_view utf8) const { return m_->ScreenContains(utf8); }
  // The same for a text already in CP932 bytes (cheaper when asked again and again).
  bool ScreenContainsBytes(std::string_view cp932) const { return m_->ScreenContainsBytes(cp932); }

  // Moves on whenever the picture changes (text, graphics, palette, or the blink phase at
  // time `now` when blinking text or a visible cursor is shown).
  uint64_t FrameStamp(double now) const { return m_->FrameStamp(now); }
  // Moves on whenever the text, the graphics or the palette change (not with the blink).
  uint64_t Generation() const { return m_->Generation(); }
  // Moves on whenever the graphics plane or the palette change.
  uint64_t GraphicsGeneration() const { return m_->GraphicsGeneration(); }
  // Moves on whenever a cell of text row `row` changes.
  uint64_t RowGeneration(int row) const { return m_->RowGeneration(row); }
  // The first moment after `now` at which FrameStamp moves on with nothing drawn (blinking
  // text or the cursor change phase); infinity when the picture does not depend on the
  // time.  FrameStamp at the moment returned already differs from FrameStamp(now).
  double NextPictureChange(double now) const { return m_->NextPictureChange(now); }
  // Composes the 640 x 400 frame as 0xAARRGGBB pixels (alpha 0xFF), rows top to bottom.
  void Compose(uint32_t* rgba, double now) const { m_->Compose(rgba, now); }
  std::vector<uint32_t> Compose(double now) const { return m_->Compose(now); }
  // Brings `rgba`, a frame composed earlier by this call with `memo` (or any frame when
  // `memo` is new), up to the picture at `now`.  Returns the text rows whose bands of
  // 400 / textRows() picture rows were composed again, row r as bit r.
  uint32_t ComposeChanges(uint32_t* rgba, double now, ComposeMemo& memo) const {
    return m_->ComposeChanges(rgba, now, memo);
  }

  // ---- Sound -----------------------------------------------------------------------
  // The audio device's pull (any thread): see Beeper::Pull.
  void PullAudio(int16_t* out, int count, int sampleRate) { m_->beeper_.Pull(out, count, sampleRate); }
  // The device was closed: see Beeper::Detach.
  void DetachAudio(double now) { m_->beeper_.Detach(now); }
  // When everything produced so far has sounded (machine clock).
  double SoundEndTime() const { return m_->beeper_.SoundEndTime(); }
  // Whether the beeper keeps its log and timeline (a front end that only pulls turns it
  // off); the log of every sound, and its rendering (Beeper::Render).
  void SetSoundLogging(bool keep) { m_->beeper_.SetLogging(keep); }
  const std::vector<SoundEvent>& SoundLog() const { return m_->beeper_.Log(); }
  const Beeper& beeper() const { return m_->beeper_; }

 private:
  Machine* m_;
};

}  // namespace platform
