#include "app/qt/sound_player.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

namespace cangtou {

// SDL2_mixer and the audio stack under it (PulseAudio, ALSA, JACK, several
// decoders) come to some fifty libraries. They are loaded on the first play,
// not at start-up, so the window does not wait for them; a machine without
// them plays nothing.
struct SoundPlayer::Library {
  void* handle = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_WasInit) wasInit = nullptr;
  decltype(&SDL_Quit) sdlQuit = nullptr;
  decltype(&SDL_SetHint) setHint = nullptr;
  decltype(&SDL_GetCurrentAudioDriver) currentAudioDriver = nullptr;
  decltype(&Mix_Init) init = nullptr;
  decltype(&Mix_Quit) quit = nullptr;
  decltype(&Mix_OpenAudio) openAudio = nullptr;
  decltype(&Mix_CloseAudio) closeAudio = nullptr;
  decltype(&Mix_LoadMUS) loadMusic = nullptr;
  decltype(&Mix_FreeMusic) freeMusic = nullptr;
  decltype(&Mix_PlayMusic) playMusic = nullptr;
  decltype(&Mix_HaltMusic) haltMusic = nullptr;
  decltype(&Mix_PauseMusic) pauseMusic = nullptr;
  decltype(&Mix_ResumeMusic) resumeMusic = nullptr;
  decltype(&Mix_PlayingMusic) playingMusic = nullptr;
  decltype(&Mix_PausedMusic) pausedMusic = nullptr;

  bool Load() {
    handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    // The mixer's handle also finds the symbols of SDL2, which it depends on.
    return Bind(initSubSystem, "SDL_InitSubSystem") && Bind(quitSubSystem, "SDL_QuitSubSystem") &&
           Bind(wasInit, "SDL_WasInit") && Bind(sdlQuit, "SDL_Quit") &&
           Bind(setHint, "SDL_SetHint") && Bind(currentAudioDriver, "SDL_GetCurrentAudioDriver") &&
           Bind(init, "Mix_Init") && Bind(quit, "Mix_Quit") && Bind(openAudio, "Mix_OpenAudio") &&
           Bind(closeAudio, "Mix_CloseAudio") && Bind(loadMusic, "Mix_LoadMUS") &&
           Bind(freeMusic, "Mix_FreeMusic") && Bind(playMusic, "Mix_PlayMusic") &&
           Bind(haltMusic, "Mix_HaltMusic") && Bind(pauseMusic, "Mix_PauseMusic") &&
           Bind(resumeMusic, "Mix_ResumeMusic") && Bind(playingMusic, "Mix_PlayingMusic") &&
           Bind(pausedMusic, "Mix_PausedMusic");
  }

  template <class F>
  bool Bind(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }

  bool OpenMixer() const {
    return openAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
  }
};

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
  std::lock_guard lock(mutex_);
  if (music_) {
    sdl_->haltMusic();
    sdl_->freeMusic(music_);
  }
  if (audioOpen_) {
    sdl_->closeAudio();
    sdl_->quit();
  }
  // The player is the program's only user of SDL: release all of it (hints
  // included). The library itself stays loaded.
  if (sdl_ && sdl_->sdlQuit) sdl_->sdlQuit();
}

// Where the machine has no sound device (a server, CI) SDL finds a driver but
// opening it fails: we then play into SDL's dummy driver, so playback, pause
// and repeat counts behave the same, silently.
bool SoundPlayer::EnsureAudio() {
  if (triedAudio_) return audioOpen_;
  triedAudio_ = true;
  sdl_ = std::make_unique<Library>();
  if (!sdl_->Load()) return false;
  // Audio brings up SDL's events, which would take SIGINT and SIGTERM for
  // quit events that nobody here reads: the program could then only be
  // killed. The signals keep their default action.
  sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl_->initSubSystem(SDL_INIT_AUDIO) == 0 && sdl_->OpenMixer()) {
    audioOpen_ = true;
  } else {
    if (sdl_->wasInit(SDL_INIT_AUDIO)) sdl_->quitSubSystem(SDL_INIT_AUDIO);
    sdl_->setHint(SDL_HINT_AUDIODRIVER, "dummy");
    audioOpen_ = sdl_->initSubSystem(SDL_INIT_AUDIO) == 0 && sdl_->OpenMixer();
  }
  if (audioOpen_) sdl_->init(MIX_INIT_MP3);
  return audioOpen_;
}

void SoundPlayer::Play(int count, const std::string& utf8Path) {
  std::lock_guard lock(mutex_);
  if (music_) {
    sdl_->haltMusic();
    sdl_->freeMusic(music_);
    music_ = nullptr;
  }
  if (count == 0 || !EnsureAudio()) return;
  music_ = sdl_->loadMusic(utf8Path.c_str());
  if (!music_) return;
  // SDL_mixer plays loops=0 and loops=1 both once; -1 is endless.
  if (sdl_->playMusic(music_, count < 0 ? -1 : count) != 0) return;
  sdl_->resumeMusic();  // a pause of the previous playback must not carry over
}

void SoundPlayer::Pause() {
  std::lock_guard lock(mutex_);
  if (music_) sdl_->pauseMusic();
}

bool SoundPlayer::IsPlaying() const {
  std::lock_guard lock(mutex_);
  return music_ && sdl_->playingMusic() && !sdl_->pausedMusic();
}

bool SoundPlayer::IsPaused() const {
  std::lock_guard lock(mutex_);
  return music_ && sdl_->playingMusic() && sdl_->pausedMusic();
}

std::string SoundPlayer::Driver() const {
  std::lock_guard lock(mutex_);
  const char* name = audioOpen_ ? sdl_->currentAudioDriver() : nullptr;
  return name ? name : "";
}

}  // namespace cangtou
