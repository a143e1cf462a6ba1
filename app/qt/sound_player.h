// The typing sound: MP3 playback over SDL2_mixer (loaded on the first play),
// one playback at a time. SDL_mixer's music stream is process-wide, so the
// program keeps one player.
#pragma once

#include <memory>
#include <mutex>
#include <string>

struct _Mix_Music;

namespace cangtou {

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Stops and discards the current playback, then plays the file in the
  // background: count <= -1 repeats without end, 0 plays nothing, n plays n
  // times. A missing or undecodable file, or no audio output at all, plays
  // nothing. Any thread; returns at once.
  void Play(int count, const std::string& utf8Path);
  // Pauses the current playback; nothing when there is none.
  void Pause();

  bool IsPlaying() const;  // started, not paused, not yet finished
  bool IsPaused() const;
  // The SDL audio driver in use ("alsa", "pulseaudio", "dummy"...), "" when
  // no output could be opened (or none was needed yet).
  std::string Driver() const;

 private:
  bool EnsureAudio();  // called with mutex_ held

  struct Library;

  mutable std::mutex mutex_;
  std::unique_ptr<Library> sdl_;  // set on the first play
  bool triedAudio_ = false;
  bool audioOpen_ = false;
  _Mix_Music* music_ = nullptr;
};

}  // namespace cangtou
