/*
 * Reads and writes integer PCM WAV data, with cue marks and their labels. Decode walks the chunks
 * of a file in memory, checks the format and converts to 16-bit samples; Read feeds it from disk.
 * Encode and Write produce a whole file at once, while WavStreamWriter appends blocks as they
 * arrive, rewriting the header at the front from time to time and adding the cue chunks when it
 * closes. Both writing paths build their header with the same function, so the 44-byte layout is
 * fixed in one place.
 */
#include "platform/audio/WavFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

constexpr std::uint16_t kPcmFormat = 1;

// Assembling the value byte by byte reads little-endian data on any host and at any alignment,
// which matters because chunks can start anywhere in the buffer.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The 44-byte header of 16-bit PCM with `frames` frames, in a file with `trailerBytes` more after the
// samples (and their pad byte).
std::array<std::uint8_t, WavFile::kHeaderBytes> Header(int sampleRate, int channels, long frames,
                                                       std::uint32_t trailerBytes = 0) {
  std::array<std::uint8_t, WavFile::kHeaderBytes> h{};
  const auto dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file, hence 36 and not 44. Three mono frames
  // are 6 data bytes, so the field holds 42 and the file is 50 bytes long.
  PutU32(h.data() + 4, 36 + dataBytes + (dataBytes & 1) + trailerBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  PutU32(h.data() + 16, 16);
  PutU16(h.data() + 20, kPcmFormat);
  PutU16(h.data() + 22, static_cast<std::uint16_t>(channels));
  PutU32(h.data() + 24, static_cast<std::uint32_t>(sampleRate));
  PutU32(h.data() + 28, static_cast<std::uint32_t>(sampleRate * channels * 2));
  PutU16(h.data() + 32, static_cast<std::uint16_t>(channels * 2));
  PutU16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  PutU32(h.data() + 40, dataBytes);
  return h;
}

void Append(std::vector<std::uint8_t>& out, const char* fourcc) {
  out.insert(out.end(), fourcc, fourcc + 4);
}
void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The "cue " and "LIST"/"adtl" chunks for `cues` (empty when there are none).
std::vector<std::uint8_t> CueChunks(const std::vector<WavCue>& cues) {
  std::vector<std::uint8_t> out;
  if (cues.empty()) return out;
  Append(out, "cue ");
  // The size covers the count field and 24 bytes per cue, so two cues give 52. The 8 bytes of
  // chunk name and size are not included.
  AppendU32(out, static_cast<std::uint32_t>(4 + 24 * cues.size()));
  AppendU32(out, static_cast<std::uint32_t>(cues.size()));
  for (size_t i = 0; i < cues.size(); ++i) {
    AppendU32(out, static_cast<std::uint32_t>(i + 1));  // the cue's id
    AppendU32(out, static_cast<std::uint32_t>(cues[i].frame));
    Append(out, "data");
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, static_cast<std::uint32_t>(cues[i].frame));
  }
  std::vector<std::uint8_t> labels;
  Append(labels, "adtl");
  for (size_t i = 0; i < cues.size(); ++i) {
    const std::string& text = cues[i].label;
    Append(labels, "labl");
    // Counts the id, the text and its terminating zero, but not the pad byte. "hit" gives 8 and
    // needs no padding; "step" gives 9 and is followed by one more zero to keep the next chunk on
    // an even offset.
    AppendU32(labels, static_cast<std::uint32_t>(4 + text.size() + 1));
    AppendU32(labels, static_cast<std::uint32_t>(i + 1));
    labels.insert(labels.end(), text.begin(), text.end());
    labels.push_back(0);
    if ((text.size() + 1) % 2) labels.push_back(0);
  }
  Append(out, "LIST");
  AppendU32(out, static_cast<std::uint32_t>(labels.size()));
  out.insert(out.end(), labels.begin(), labels.end());
  return out;
}

// Cue positions from a "cue " chunk and labels from an "adtl" list, joined by cue id.
void ReadCues(std::span<const std::uint8_t> cueChunk, std::span<const std::uint8_t> adtl,
              std::vector<WavCue>& out) {
  std::vector<std::pair<std::uint32_t, long>> points;
  if (cueChunk.size() >= 4) {
    const std::uint32_t count = ReadU32(cueChunk.data());
    // The stored count is not taken at its word: reading stops at the last entry that fits in the
    // chunk.
    for (std::uint32_t i = 0; i < count && 4 + 24 * (i + 1) <= cueChunk.size(); ++i) {
      const std::uint8_t* p = cueChunk.data() + 4 + 24 * i;
      // The position is taken from the last of the six fields, the sample offset within the data
      // chunk.
      points.emplace_back(ReadU32(p), static_cast<long>(ReadU32(p + 20)));
    }
  }
  std::vector<std::pair<std::uint32_t, std::string>> labels;
  // Starts after the "adtl" type name. When there was no such list the span is empty and the loop
  // does not run.
  for (size_t at = 4; at + 8 <= adtl.size();) {
    const std::uint32_t size = ReadU32(adtl.data() + at + 4);
    const size_t body = at + 8, available = std::min<size_t>(size, adtl.size() - body);
    if (std::memcmp(adtl.data() + at, "labl", 4) == 0 && available >= 4) {
      const char* text = reinterpret_cast<const char*>(adtl.data() + body + 4);
      // The length is bounded by the chunk, so a label without a terminating zero ends where its
      // chunk does.
      labels.emplace_back(ReadU32(adtl.data() + body), std::string(text, strnlen(text, available - 4)));
    }
    at = body + available + (available & 1);
  }
  for (const auto& [id, frame] : points) {
    WavCue cue{frame, {}};
    // A cue without a label is kept with an empty one, and if several labels share its id the last
    // wins.
    for (const auto& [labelId, text] : labels) {
      if (labelId == id) cue.label = text;
    }
    out.push_back(std::move(cue));
  }
}

struct Format {
  std::uint16_t tag = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
};

}  // namespace

// Chunks are only collected in the loop and judged after it, so they may come in any order and
// unknown ones are skipped. On failure the result is empty and `error` begins with `name`.
std::optional<PcmSound> WavFile::Decode(std::span<const std::uint8_t> bytes, std::string_view name,
                                        std::string& error) {
  auto fail = [&](const std::string& what) {
    error = std::string(name) + ": " + what;
    return std::nullopt;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return fail("not a RIFF WAVE file");
  }
  std::optional<Format> format;
  std::span<const std::uint8_t> data, cueChunk, adtl;
  bool haveData = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint32_t size = ReadU32(chunk + 4);
    const size_t bodyAt = at + 8;
    // A data chunk cut short (a recording that was never finished) keeps what is there.
    const size_t available = std::min<size_t>(size, bytes.size() - bodyAt);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) return fail("its format chunk is too short");
      const std::uint8_t* f = bytes.data() + bodyAt;
      // Bytes 8 to 13, the byte rate and frame size, are skipped; the frame size is worked out
      // from channels and bits further down.
      format = Format{ReadU16(f), ReadU16(f + 2), static_cast<int>(ReadU32(f + 4)), ReadU16(f + 14)};
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      data = bytes.subspan(bodyAt, available);
      haveData = true;
    } else if (std::memcmp(chunk, "cue ", 4) == 0) {
      cueChunk = bytes.subspan(bodyAt, available);
    } else if (std::memcmp(chunk, "LIST", 4) == 0 && available >= 4 &&
               std::memcmp(bytes.data() + bodyAt, "adtl", 4) == 0) {
      adtl = bytes.subspan(bodyAt, available);
    }
    at = bodyAt + available + (available & 1);  // chunks are padded to an even size
  }
  if (!format) return fail("it has no format chunk");
  if (!haveData) return fail("it has no data chunk");
  if (format->tag != kPcmFormat) return fail("format " + std::to_string(format->tag) + " is not integer PCM");
  if (format->channels < 1 || format->channels > 2) {
    return fail(std::to_string(format->channels) + " channels (1 or 2 are read)");
  }
  if (format->bits != 8 && format->bits != 16) return fail(std::to_string(format->bits) + "-bit samples");
  // A stored rate too large for int turns negative in the conversion and is refused by the lower
  // bound.
  if (format->sampleRate < 1000 || format->sampleRate > 384000) {
    return fail("a sample rate of " + std::to_string(format->sampleRate) + " Hz");
  }
  PcmSound sound;
  sound.sampleRate = format->sampleRate;
  sound.channels = format->channels;
  const size_t frameBytes = static_cast<size_t>(format->channels * format->bits / 8);
  // Dividing first drops an incomplete last frame. With 16-bit stereo a frame is 4 bytes, so 10
  // bytes of data give 2 frames, which is 4 samples.
  const size_t count = data.size() / frameBytes * static_cast<size_t>(format->channels);
  sound.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (format->bits == 16) {
      sound.samples[i] = static_cast<std::int16_t>(ReadU16(data.data() + 2 * i));
    } else {
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
      // 255 becomes 32512.
      sound.samples[i] = static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) * 256);
    }
  }
  ReadCues(cueChunk, adtl, sound.cues);
  return sound;
}

std::optional<PcmSound> WavFile::Read(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be opened";
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Decode(bytes, path.string(), error);
}

// Writes header and samples only; cues held by `sound` are left out. The sample count comes from
// Frames(), as the header's does, so that the two agree.
std::vector<std::uint8_t> WavFile::Encode(const PcmSound& sound) {
  const auto header = Header(sound.sampleRate, sound.channels, sound.Frames());
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.reserve(bytes.size() + sound.samples.size() * 2);
  const size_t count = static_cast<size_t>(sound.Frames() * sound.channels);
  for (size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(sound.samples[i]);
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return bytes;
}

// The bytes go to a neighbouring temporary file that is then renamed over the target, so a failed
// write leaves an existing file at `path` as it was. The inner block ends the stream's life before
// the rename.
bool WavFile::Write(const std::filesystem::path& path, const PcmSound& sound, std::string& error) {
  const std::vector<std::uint8_t> bytes = Encode(sound);
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      error = temporary.string() + ": cannot be written";
      return false;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) {
    error = path.string() + ": " + renameError.message();
    return false;
  }
  return true;
}

WavStreamWriter::~WavStreamWriter() {
  std::string ignored;
  Close(ignored);
}

// Finishes any capture still open, then resets all counters and writes a header for zero frames,
// so that samples start right behind it. If that fails the file is closed and _file is null, which
// the other methods take as not open.
bool WavStreamWriter::Open(const std::filesystem::path& path, int sampleRate, int channels,
                           std::string& error) {
  std::string ignored;
  Close(ignored);
  _path = path;
  _sampleRate = sampleRate;
  _channels = channels;
  _frames = 0;
  _framesAtLastHeader = 0;
  _cues.clear();
  _failed = false;
  _file = std::fopen(path.c_str(), "wb");
  if (!_file) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!WriteHeader()) {
    error = "cannot write " + path.string();
    std::fclose(_file);
    _file = nullptr;
    return false;
  }
  return true;
}

void WavStreamWriter::AddCue(long frame, std::string label) {
  // Marks are held in memory until Close, because their chunks belong after the last sample.
  if (_file) _cues.push_back({frame, std::move(label)});
}

void WavStreamWriter::Append(std::span<const std::int16_t> samples) {
  if (!_file || samples.empty()) return;
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i)
    PutU16(bytes.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
  // A failed write is only remembered here; Close reports it.
  if (std::fwrite(bytes.data(), 1, bytes.size(), _file) != bytes.size()) _failed = true;
  // Blocks should hold whole frames, as this is an integer division: 5 samples in stereo count as
  // 2 frames.
  _frames += static_cast<long>(samples.size()) / _channels;
  // Refreshing the header as the file grows means that a capture which is never closed still
  // states a length close to what was written.
  if (_frames - _framesAtLastHeader >= kHeaderRefreshFrames) {
    if (!WriteHeader()) _failed = true;
  }
}

// Rewrites the header in place and returns to the end of the file, where Append goes on writing.
// On the first call the file is empty, end is 0 and the position simply stays behind the new
// header.
bool WavStreamWriter::WriteHeader() {
  const auto header = Header(_sampleRate, _channels, _frames);
  const long end = std::ftell(_file);
  bool ok = std::fseek(_file, 0, SEEK_SET) == 0 &&
            std::fwrite(header.data(), 1, header.size(), _file) == header.size();
  // The seek stands before `ok` so that it is tried even when the header write failed; otherwise
  // later samples would land at the front of the file.
  if (end > 0) ok = std::fseek(_file, end, SEEK_SET) == 0 && ok;
  ok = std::fflush(_file) == 0 && ok;
  _framesAtLastHeader = _frames;
  return ok;
}

// Closing when nothing is open succeeds, so Open and the destructor can call it freely. Otherwise
// the cue chunks are written first, while the position is still at the end, and the header last,
// when the full size is known.
bool WavStreamWriter::Close(std::string& error) {
  if (!_file) return true;
  const std::vector<std::uint8_t> trailer = CueChunks(_cues);
  bool ok = !_failed;
  if (!trailer.empty()) {
    // 16-bit samples never leave the data chunk odd, so the marks follow it directly.
    ok = std::fwrite(trailer.data(), 1, trailer.size(), _file) == trailer.size() && ok;
    // One cue labelled "hit" makes a trailer of 36 + 28 = 64 bytes. After 1000 mono frames, or
    // 2000 data bytes, the RIFF size is 36 + 2000 + 64 = 2100.
    const auto header = Header(_sampleRate, _channels, _frames, static_cast<std::uint32_t>(trailer.size()));
    ok = std::fseek(_file, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), _file) == header.size() && ok;
  } else {
    ok = WriteHeader() && ok;
  }
  _cues.clear();
  ok = std::fclose(_file) == 0 && ok;
  _file = nullptr;
  if (!ok) error = "the sound capture " + _path.string() + " could not be written in full";
  return ok;
}

}  // namespace platform
