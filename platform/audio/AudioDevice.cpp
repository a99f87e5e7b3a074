#include "AudioDevice.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <vector>

#include "platform/sdl/SdlLibrary.h"

namespace platform {
namespace {

// The ALSA library writes its own diagnostics to stderr while SDL probes for a card (one line per
// configuration step on a machine without one). SDL reports the failure itself, so they are silenced.
void IgnoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaDiagnostics() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&IgnoreAlsaDiagnostic);
  // The library stays loaded: SDL uses the same instance, and the handler must outlive it.
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(int sampleRate, std::string& reason) {
  if (!SdlLibrary::Load(reason)) return nullptr;
  SilenceAlsaDiagnostics();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = sampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the card takes.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (id == 0) {
    reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  device->_device = id;
  device->_sampleRate = sampleRate;
  const char* driver = SDL_GetCurrentAudioDriver();
  device->_driver = driver ? driver : "?";
  SDL_PauseAudioDevice(id, 0);
  return device;
}

void AudioDevice::ReleaseThreadState() {
  if (SdlLibrary::IsLoaded()) SDL_TLSCleanup();
}

AudioDevice::~AudioDevice() {
  if (_device != 0) {
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioDevice::Queue(std::span<const std::int16_t> samples) {
  if (_device == 0 || samples.empty()) return;
  const double bytesPerSecond = static_cast<double>(_sampleRate) * sizeof(std::int16_t);
  const double queued = SDL_GetQueuedAudioSize(_device) / bytesPerSecond;
  if (queued > kMaxQueuedSeconds) return;  // the frames ran ahead of the card: catch up by dropping
  if (queued <= 0.0) {
    const std::vector<std::int16_t> lead(static_cast<size_t>(kLeadSeconds * _sampleRate), 0);
    SDL_QueueAudio(_device, lead.data(), static_cast<Uint32>(lead.size() * sizeof(std::int16_t)));
  }
  SDL_QueueAudio(_device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
}

}  // namespace platform
