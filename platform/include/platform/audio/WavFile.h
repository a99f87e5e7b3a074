// RIFF WAVE files of integer PCM: read whole, written whole, or written as a stream.
//
// Reading takes 8-bit (unsigned) and 16-bit (signed, little-endian) PCM with one or two channels at
// any rate, skips chunks it does not know (and their pad bytes), and refuses everything else with an
// error that names the file and what is wrong. Writing makes 16-bit PCM with a 44-byte header.
//
// Cue points with labels (a "cue " chunk and a "LIST"/"adtl" chunk of "labl" entries, as sound editors
// show them as markers) are read, and written by the stream writer after the samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct WavCue {
  long frame = 0;  // the sample frame it marks
  std::string label;
  bool operator==(const WavCue&) const = default;
};

struct PcmSound {
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;  // interleaved frames
  std::vector<WavCue> cues;           // in file order

  long Frames() const { return channels > 0 ? static_cast<long>(samples.size()) / channels : 0; }
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

class WavFile {
 public:
  static constexpr std::size_t kHeaderBytes = 44;

  // `name` only names the source in error messages.
  static std::optional<PcmSound> Decode(std::span<const std::uint8_t> bytes, std::string_view name,
                                        std::string& error);
  static std::optional<PcmSound> Read(const std::filesystem::path& path, std::string& error);

  static std::vector<std::uint8_t> Encode(const PcmSound& sound);
  // Through a temporary file beside `path`, so a reader never sees half a file.
  static bool Write(const std::filesystem::path& path, const PcmSound& sound, std::string& error);
};

// Appends 16-bit samples to a WAV file as they are made. The header's sizes are brought up to date
// every `kHeaderRefreshFrames` frames and at Close, so a file cut off by a crash still reads with
// nearly all of its sound.
class WavStreamWriter {
 public:
  static constexpr long kHeaderRefreshFrames = 44100;

  WavStreamWriter() = default;
  ~WavStreamWriter();
  WavStreamWriter(const WavStreamWriter&) = delete;
  WavStreamWriter& operator=(const WavStreamWriter&) = delete;

  // False, with a message naming the file, when it cannot be created.
  bool Open(const std::filesystem::path& path, int sampleRate, int channels, std::string& error);
  bool IsOpen() const { return _file != nullptr; }
  void Append(std::span<const std::int16_t> samples);
  long FramesWritten() const { return _frames; }
  // Marks a frame with a label; the marks are written when the file is closed.
  void AddCue(long frame, std::string label);
  // Finishes the header and closes; false when any write failed (a full disk, say).
  bool Close(std::string& error);

 private:
  bool WriteHeader();

  std::filesystem::path _path;
  std::FILE* _file = nullptr;
  int _sampleRate = 44100;
  int _channels = 1;
  long _frames = 0;
  long _framesAtLastHeader = 0;
  std::vector<WavCue> _cues;
  bool _failed = false;
};

}  // namespace platform
