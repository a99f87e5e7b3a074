/*
 * Checks reading and writing of WAV files, in memory and as a stream to disk. Broken and unusual
 * inputs are put together byte by byte with Riff, because the encoder would not produce them, and
 * are then decoded. The stream writer is tested from the outside: blocks and cues go in between
 * Open and Close, and the file is read back with the same reader. Every failure must come back as
 * text that names the file.
 */
#include "platform/audio/WavFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/support/TempDir.h"

namespace {

using platform::PcmSound;
using platform::WavFile;
using platform::WavStreamWriter;

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// A file built chunk by chunk, for the reader's cases.
struct Riff {
  std::vector<std::uint8_t> body;
  // Writes the four-letter id, the size with its lowest byte first (3 becomes 3, 0, 0, 0) and the
  // data. Chunks start on even offsets, so odd data gets a pad byte, which the size does not
  // count.
  void Chunk(const char* id, std::vector<std::uint8_t> data) {
    body.insert(body.end(), id, id + 4);
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() % 2) body.push_back(0);
  }
  // Builds the 16 bytes of a format chunk. The byte rate and block size are derived from the other
  // values: one channel at 8000 Hz with 16 bits gives 16000 and 2. Nothing is checked, so the
  // tests can also ask for formats the reader must refuse.
  static std::vector<std::uint8_t> Format(int tag, int channels, int rate, int bits) {
    std::vector<std::uint8_t> f(16, 0);
    auto put = [&](int at, std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) f[static_cast<size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(tag), 2);
    put(2, static_cast<std::uint32_t>(channels), 2);
    put(4, static_cast<std::uint32_t>(rate), 4);
    put(8, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    put(12, static_cast<std::uint32_t>(channels * bits / 8), 2);
    put(14, static_cast<std::uint32_t>(bits), 2);
    return f;
  }
  std::vector<std::uint8_t> File() const {
    std::vector<std::uint8_t> file = Bytes("RIFF");
    // The RIFF size counts what follows it: the four letters of WAVE and all the chunks.
    const auto size = static_cast<std::uint32_t>(body.size() + 4);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    const auto wave = Bytes("WAVE");
    file.insert(file.end(), wave.begin(), wave.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }
};

TEST(WavFile, SixteenBitSoundsComeBackAsWritten) {
  PcmSound sound;
  sound.sampleRate = 22050;
  sound.channels = 2;
  // Includes both ends of the 16-bit range, which a detour through scaled floats could change.
  sound.samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
  const std::vector<std::uint8_t> bytes = WavFile::Encode(sound);
  EXPECT_EQ(bytes.size(), WavFile::kHeaderBytes + sound.samples.size() * 2);
  std::string error;
  auto back = WavFile::Decode(bytes, "round.wav", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->sampleRate, 22050);
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->samples, sound.samples);
  // A frame is one sample for each channel, so 8 samples in stereo are 4 frames.
  EXPECT_EQ(back->Frames(), 4);
}

TEST(WavFile, UnknownChunksAreSkippedAndEightBitIsWidened) {
  Riff riff;
  riff.Chunk("LIST", {1, 2, 3});  // odd size: one pad byte follows
  riff.Chunk("fmt ", Riff::Format(1, 1, 8000, 8));
  riff.Chunk("data", {128, 255, 0});
  std::string error;
  auto sound = WavFile::Decode(riff.File(), "eight.wav", error);
  ASSERT_TRUE(sound) << error;
  // Eight-bit samples are unsigned with their middle at 128, so each becomes (value - 128) * 256:
  // 128 gives 0, 255 gives 32512 and 0 gives -32768.
  EXPECT_EQ(sound->samples, (std::vector<std::int16_t>{0, 127 * 256, -128 * 256}));
}

TEST(WavFile, WhatCannotBeReadIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // Puts a given format in front of a tiny data chunk, so that the format is the only thing wrong,
  // or leaves the data out altogether.
  auto with = [](std::vector<std::uint8_t> format, bool data = true) {
    Riff riff;
    riff.Chunk("fmt ", std::move(format));
    if (data) riff.Chunk("data", {0, 0});
    return riff.File();
  };
  const std::vector<Case> cases = {
      {"text", Bytes("hello, world"), "not a RIFF WAVE file"},
      {"no format",
       [] {
         Riff r;
         r.Chunk("data", {0, 0});
         return r.File();
       }(),
       "no format chunk"},
      {"no data", with(Riff::Format(1, 1, 8000, 16), false), "no data chunk"},
      {"float samples", with(Riff::Format(3, 1, 8000, 32)), "format 3 is not integer PCM"},
      {"24-bit", with(Riff::Format(1, 1, 8000, 24)), "24-bit samples"},
      {"surround", with(Riff::Format(1, 6, 8000, 16)), "6 channels"},
      {"no rate", with(Riff::Format(1, 1, 0, 16)), "sample rate of 0 Hz"},
      {"short format",
       [] {
         Riff r;
         r.Chunk("fmt ", {1, 0});
         r.Chunk("data", {});
         return r.File();
       }(),
       "format chunk is too short"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WavFile::Decode(c.bytes, "bad.wav", error)) << c.what;
    // The name passed to Decode leads the message. The bytes come from memory, so the reader has
    // no other way to say which file was bad.
    EXPECT_NE(error.find("bad.wav: "), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(WavFile, ADataChunkCutShortKeepsWhatIsThere) {
  PcmSound sound;
  sound.samples = {100, 200, 300, 400};
  std::vector<std::uint8_t> bytes = WavFile::Encode(sound);
  // The data chunk still claims 8 bytes, but 5 are left: two whole samples and one odd byte, which
  // is dropped.
  bytes.resize(bytes.size() - 3);  // the last sample and a half are gone
  std::string error;
  auto back = WavFile::Decode(bytes, "cut.wav", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->samples, (std::vector<std::int16_t>{100, 200}));
}

TEST(WavStreamWriter, TheHeaderCountsEverySampleOnceClosedAndAlongTheWay) {
  ck::test::TempDir dir;
  WavStreamWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "stream.wav", 8000, 1, error)) << error;
  const std::vector<std::int16_t> block(1000, 42);
  // The extra block takes the total past the refresh mark even where the mark is not a multiple of
  // 1000: a mark of 2500 would give 3 blocks, or 3000 frames.
  for (long i = 0; i < WavStreamWriter::kHeaderRefreshFrames / 1000 + 1; ++i) writer.Append(block);
  {
    // Read while still open (as after a crash): the header already counts the refreshed part.
    auto partial = WavFile::Read(dir / "stream.wav", error);
    ASSERT_TRUE(partial) << error;
    // Only a lower bound, because frames appended since the last refresh need not be in the header
    // yet.
    EXPECT_GE(partial->Frames(), WavStreamWriter::kHeaderRefreshFrames);
  }
  writer.Append(std::vector<std::int16_t>{-5, 6});
  ASSERT_TRUE(writer.Close(error)) << error;
  auto sound = WavFile::Read(dir / "stream.wav", error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->sampleRate, 8000);
  // All the blocks plus the two samples added after the file had been read halfway, so Close must
  // bring the header up to date.
  EXPECT_EQ(sound->Frames(), (WavStreamWriter::kHeaderRefreshFrames / 1000 + 1) * 1000 + 2);
  EXPECT_EQ(sound->samples.back(), 6);
}

TEST(WavStreamWriter, CuePointsFollowTheSamplesAndReadBackWithTheirLabels) {
  ck::test::TempDir dir;
  WavStreamWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "marked.wav", 8000, 1, error)) << error;
  writer.Append(std::vector<std::int16_t>(100, 7));
  writer.AddCue(10, "kick");
  writer.AddCue(99, "net");  // an odd-length label, padded
  ASSERT_TRUE(writer.Close(error)) << error;
  auto sound = WavFile::Read(dir / "marked.wav", error);
  ASSERT_TRUE(sound) << error;
  // The cues are stored behind the samples and must not be read as sound.
  EXPECT_EQ(sound->Frames(), 100);
  EXPECT_EQ(sound->cues, (std::vector<platform::WavCue>{{10, "kick"}, {99, "net"}}));
  // Opened at its end so that tellg() gives the file's length.
  std::ifstream in(dir / "marked.wav", std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::uint32_t>(in.tellg());
  in.seekg(4);
  std::uint8_t riff[4];
  in.read(reinterpret_cast<char*>(riff), 4);
  // The size field sits at offset 4, lowest byte first, and leaves out the 8 bytes of the id and
  // the field itself. The top byte is widened to unsigned before the shift, as a value of 128 or
  // more would not fit an int.
  EXPECT_EQ(riff[0] | riff[1] << 8 | riff[2] << 16 | static_cast<std::uint32_t>(riff[3]) << 24, size - 8)
      << "the RIFF size counts the marks";
}

TEST(WavStreamWriter, AFileThatCannotBeCreatedIsNamed) {
  WavStreamWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open("/nonexistent-folder/capture.wav", 44100, 1, error));
  EXPECT_NE(error.find("cannot create /nonexistent-folder/capture.wav"), std::string::npos) << error;
  // After a failed open the writer must count as closed, not half open.
  EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
