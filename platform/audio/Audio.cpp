/*
 * Plays named sound clips and one looping music track by mixing them into mono blocks, frame by
 * frame, for the sound card, a capture file, both or neither. Audio::Open loads the clips and
 * subscribes to the render phase, whose handler calls Advance; that mixes a block and hands it to
 * the device and the capture. The functions share one process-wide AudioState, whose mixer exists
 * only between Open and Close. The wanted music and the two switches outlive a Close, so they can
 * be set while closed and take effect at the next Open.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "AudioDevice.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

struct Music {
  std::string name;
  float volume = 1.0f;
};

struct AudioState {
  bool open = false;
  bool effectsEnabled = true;
  bool musicEnabled = true;
  std::unique_ptr<AudioMixer> mixer;
  std::unique_ptr<AudioDevice> device;
  // Probing the sound card can take a tenth of a second: it happens on a thread of its own, and the
  // frame takes the card over once it is there (silence until then).
  std::thread opener;
  std::atomic<bool> openerDone{false};
  // Written by the opener thread, like openerReason, and read by the frame's side only after
  // join(), so neither needs a lock.
  std::unique_ptr<AudioDevice> openedDevice;
  std::string openerReason;
  WavStreamWriter capture;
  std::map<std::string, std::shared_ptr<const SoundClip>, std::less<>> clips;
  // Counted on the mixer's clock, so it has to be cleared whenever the mixer is replaced.
  std::map<std::string, long long, std::less<>> lastStart;  // in mixed samples
  std::set<std::string, std::less<>> reportedMissing;
  // What should be playing, even while closed, switched off or without a matching clip; musicVoice
  // says whether it really is.
  std::optional<Music> music;
  int musicVoice = 0;
  double pendingSamples = 0.0;
  std::vector<std::int16_t> block;
  Subscription renderPhase;
};

void ResetAudio();
void ShutdownAudio();

AudioState& State() {
  static AudioState state;
  // The first call to State() also registers the reset and shutdown hooks, and the static makes
  // that happen once.
  static const bool registered = [] {
    ProcessState::Register({"platform.audio", kAudioStateOrder, &ResetAudio, &ShutdownAudio});
    return true;
  }();
  (void)registered;
  return state;
}

// Back to a fresh process: closed (a capture is finished), both switches on, no music wanted.
void ResetAudio() {
  std::string ignored;
  Audio::Close(ignored);
  AudioState& state = State();
  state.effectsEnabled = true;
  state.musicEnabled = true;
  state.music.reset();
}

void ShutdownAudio() {
  std::string error;
  if (!Audio::Close(error)) Log::Error(error);
}

void LoadClips(const std::filesystem::path& directory) {
  AudioState& state = State();
  std::error_code error;
  if (directory.empty() || !std::filesystem::is_directory(directory, error)) {
    if (!directory.empty()) Log::Error("No sounds: " + directory.string() + " is not a directory");
    return;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().extension() == ".wav") files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting makes the order of loading and of error
  // messages repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string readError;
    std::optional<PcmSound> sound = WavFile::Read(file, readError);
    if (!sound) {
      Log::Error("The sound " + readError + "; it stays silent");
      continue;
    }
    state.clips[file.stem().string()] = SoundClip::FromPcm(file.stem().string(), *sound, Audio::kSampleRate);
  }
}

// Waits for the opener thread if there is one, then takes over its device. After join() the thread
// is no longer joinable, so further calls return at once and the outcome is logged once per
// opening.
void FinishOpeningDevice() {
  AudioState& state = State();
  if (!state.opener.joinable()) return;
  state.opener.join();
  state.device = std::move(state.openedDevice);
  if (state.device) {
    Log::Info("Sound plays through " + state.device->DriverName() + " audio");
  } else {
    Log::Info("No sound device (" + state.openerReason + "); the game runs silent");
  }
}

// Can be called at any time: it does nothing unless audio is open, music is on and wanted, its
// clip exists and it is not already playing. Open, PlayMusic and SetMusicEnabled all rely on that
// instead of testing for themselves.
void StartMusicIfWanted() {
  AudioState& state = State();
  if (!state.open || !state.musicEnabled || !state.music || state.mixer->IsPlaying(state.musicVoice)) return;
  auto clip = state.clips.find(state.music->name);
  if (clip == state.clips.end()) return;
  state.musicVoice = state.mixer->Play(clip->second, state.music->volume, AudioBus::Music, true);
  if (state.musicVoice == 0) return;
  state.capture.AddCue(static_cast<long>(state.mixer->SamplesMixed()), state.music->name);
  Audio::SoundStarted().Invoke(state.music->name);
}

}  // namespace

bool Audio::Open(const AudioOptions& options, std::string& error) {
  std::string ignored;
  Close(ignored);
  AudioState& state = State();
  // The capture is opened first, so a failure returns before there is a mixer, a thread or a
  // subscription to undo.
  if (!options.capture.empty() && !state.capture.Open(options.capture, kSampleRate, 1, error)) return false;
  state.mixer = std::make_unique<AudioMixer>(kSampleRate);
  LoadClips(options.soundsDirectory);
  if (options.playAloud) {
    // Must be cleared before the thread starts, or a value left by an earlier opening could pass
    // for this one's.
    state.openerDone = false;
    state.opener = std::thread([] {
      AudioState& opening = State();
      opening.openedDevice = AudioDevice::Open(kSampleRate, opening.openerReason);
      AudioDevice::ReleaseThreadState();
      opening.openerDone = true;
    });
  }
  if (state.capture.IsOpen()) {
    Log::Info("The mixed sound is written to " + options.capture.string() +
              (options.playAloud ? "" : " (nothing is played aloud)"));
  }
  state.open = true;
  state.pendingSamples = 0.0;
  state.renderPhase = Engine::RenderPhase().SubscribeScoped([] { Advance(Time::UnscaledDeltaTime()); });
  StartMusicIfWanted();
  return true;
}

// Joins the opener first, since it may still be writing openedDevice, and then drops the
// subscription so that no frame reaches a mixer that is gone. The result is that of finishing the
// capture; with no capture open it is true.
bool Audio::Close(std::string& error) {
  AudioState& state = State();
  FinishOpeningDevice();
  state.renderPhase.Release();
  state.device.reset();
  state.mixer.reset();
  state.clips.clear();
  state.lastStart.clear();
  state.reportedMissing.clear();
  state.musicVoice = 0;
  state.open = false;
  return state.capture.Close(error);
}

bool Audio::IsOpen() {
  return State().open;
}
bool Audio::IsPlayingAloud() {
  FinishOpeningDevice();  // an answer now, even while the card is still being looked for
  return State().device != nullptr;
}
bool Audio::IsCapturing() {
  return State().capture.IsOpen();
}

bool Audio::HasClip(std::string_view name) {
  return State().clips.contains(name);
}

std::vector<std::string> Audio::ClipNames() {
  std::vector<std::string> names;
  for (const auto& [name, clip] : State().clips) names.push_back(name);
  return names;
}

bool Audio::Play(std::string_view name, float volume, double minIntervalSeconds) {
  AudioState& state = State();
  if (!state.open || !state.effectsEnabled) return false;
  auto clip = state.clips.find(name);
  if (clip == state.clips.end()) {
    // emplace reports whether the name is new, so a missing sound is logged once until the next
    // Close and not on each call.
    if (state.reportedMissing.emplace(name).second) {
      Log::Error("There is no sound named " + std::string(name) + "; it stays silent");
    }
    return false;
  }
  const long long now = state.mixer->SamplesMixed();
  auto last = state.lastStart.find(name);
  // The interval is measured in mixed samples, not wall time. At 44100 Hz an interval of 0.1 s is
  // 4410 samples: after a start at 10000, a call at 14409 is refused and one at 14410 plays.
  if (last != state.lastStart.end() && minIntervalSeconds > 0.0 &&
      static_cast<double>(now - last->second) < minIntervalSeconds * kSampleRate) {
    return false;
  }
  state.lastStart[std::string(name)] = now;
  if (state.mixer->Play(clip->second, volume, AudioBus::Effects) == 0) return false;
  // The samples mixed so far are also the position where the next block begins, which is where
  // this voice is first heard in the capture.
  state.capture.AddCue(static_cast<long>(now), std::string(name));
  SoundStarted().Invoke(name);
  return true;
}

void Audio::PlayMusic(std::string_view name, float volume) {
  AudioState& state = State();
  // Asking for the track that is already playing leaves it running from where it is, at its
  // present volume.
  if (state.music && state.music->name == name && state.mixer && state.mixer->IsPlaying(state.musicVoice))
    return;
  state.music = Music{std::string(name), volume};
  if (state.mixer) state.mixer->StopBus(AudioBus::Music);
  state.musicVoice = 0;
  StartMusicIfWanted();
}

void Audio::StopMusic() {
  AudioState& state = State();
  state.music.reset();
  if (state.mixer) state.mixer->StopBus(AudioBus::Music);
  state.musicVoice = 0;
}

void Audio::SetEffectsEnabled(bool enabled) {
  AudioState& state = State();
  state.effectsEnabled = enabled;
  // Sounds cut off here do not come back when effects are enabled again, whereas music is
  // restarted from its beginning.
  if (!enabled && state.mixer) state.mixer->StopBus(AudioBus::Effects);
}

bool Audio::EffectsEnabled() {
  return State().effectsEnabled;
}

void Audio::SetMusicEnabled(bool enabled) {
  AudioState& state = State();
  state.musicEnabled = enabled;
  if (!enabled) {
    if (state.mixer) state.mixer->StopBus(AudioBus::Music);
    state.musicVoice = 0;
  } else {
    StartMusicIfWanted();
  }
}

bool Audio::MusicEnabled() {
  return State().musicEnabled;
}

void Audio::Advance(double seconds) {
  AudioState& state = State();
  if (!state.open || seconds <= 0.0) return;
  state.pendingSamples += seconds * kSampleRate;
  // Only whole samples can be mixed, and the fraction is carried over so that rounding does not
  // build up into drift. At 44100 Hz a frame of 0.0101 s gives 445.41: 445 are mixed now and 0.41
  // waits for the next frame.
  const auto count = static_cast<size_t>(std::floor(state.pendingSamples));
  if (count == 0) return;
  state.pendingSamples -= static_cast<double>(count);
  state.block.resize(count);
  state.mixer->Mix(state.block);
  // The flag is tested first so that the join does not stall the frame. Until then blocks are
  // still mixed and captured, just not queued for the card.
  if (state.openerDone && state.opener.joinable()) FinishOpeningDevice();
  if (state.device) state.device->Queue(state.block);
  state.capture.Append(state.block);
}

double Audio::MixedSeconds() {
  const AudioState& state = State();
  return state.mixer ? static_cast<double>(state.mixer->SamplesMixed()) / kSampleRate : 0.0;
}

// Handlers get a view of the name, valid during the call; one that keeps the name must copy it.
Event<std::string_view>& Audio::SoundStarted() {
  static Event<std::string_view> event;
  return event;
}

int Audio::ActiveVoices() {
  const AudioState& state = State();
  return state.mixer ? state.mixer->ActiveVoices() : 0;
}

}  // namespace platform
