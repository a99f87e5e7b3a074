// The sound card, through SDL's audio: mono 16-bit samples queued from the frame loop, kept a little
// ahead of what the card plays so that a late frame does not click.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

class AudioDevice {
 public:
  static constexpr double kLeadSeconds = 0.05;       // silence put ahead of the sound when the card ran dry
  static constexpr double kMaxQueuedSeconds = 0.25;  // beyond this a block is dropped, not queued

  // Null, with SDL's reason, when there is no device to play on. Any thread may call it; a thread of
  // our own that did calls ReleaseThreadState() before it ends.
  static std::unique_ptr<AudioDevice> Open(int sampleRate, std::string& reason);
  // Frees what SDL keeps per thread (its error text) for the calling thread.
  static void ReleaseThreadState();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  const std::string& DriverName() const { return _driver; }
  void Queue(std::span<const std::int16_t> samples);

 private:
  AudioDevice() = default;

  std::uint32_t _device = 0;
  int _sampleRate = 44100;
  std::string _driver;
};

}  // namespace platform
