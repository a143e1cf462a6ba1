#include "app/qt/sound_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace cangtou {
namespace {

bool OpenMixer() {
  return Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
}

}  // namespace

SoundPlayer::~SoundPlayer() {
  std::lock_guard lock(mutex_);
  if (music_) {
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
  }
  if (audioOpen_) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

// Opened on the first play rather than at start-up, so the window does not
// wait for the audio system. Where the machine has no sound device (a server,
// CI) SDL finds a driver but opening it fails: we then play into SDL's dummy
// driver, so playback, pause and repeat counts behave the same, silently.
bool SoundPlayer::EnsureAudio() {
  if (triedAudio_) return audioOpen_;
  triedAudio_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenMixer()) {
    audioOpen_ = true;
  } else {
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    audioOpen_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenMixer();
  }
  if (audioOpen_) Mix_Init(MIX_INIT_MP3);
  return audioOpen_;
}

void SoundPlayer::Play(int count, const std::string& utf8Path) {
  std::lock_guard lock(mutex_);
  if (music_) {
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }
  if (count == 0 || !EnsureAudio()) return;
  music_ = Mix_LoadMUS(utf8Path.c_str());
  if (!music_) return;
  // SDL_mixer plays loops=0 and loops=1 both once; -1 is endless.
  if (Mix_PlayMusic(music_, count < 0 ? -1 : count) != 0) return;
  Mix_ResumeMusic();  // a pause of the previous playback must not carry over
}

void SoundPlayer::Pause() {
  std::lock_guard lock(mutex_);
  if (music_) Mix_PauseMusic();
}

bool SoundPlayer::IsPlaying() const {
  std::lock_guard lock(mutex_);
  return music_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

bool SoundPlayer::IsPaused() const {
  std::lock_guard lock(mutex_);
  return music_ && Mix_PlayingMusic() && Mix_PausedMusic();
}

std::string SoundPlayer::Driver() const {
  std::lock_guard lock(mutex_);
  const char* name = audioOpen_ ? SDL_GetCurrentAudioDriver() : nullptr;
  return name ? name : "";
}

}  // namespace cangtou
