/*
 * Checks the replay text format from both sides: parsing and formatting in memory, and the
 * recorder that writes the same format to disk as a run goes on. A replay starts with a header
 * giving version, picture size and frame time, followed by lines of pointer and debug panel input
 * in frame order and an optional end line. Parsing and reading return either a Replay or a
 * ReplayError, and the helpers unpack that choice for the tests. The end line is what tells a
 * finished recording from one that was cut off.
 */
#include "app/ReplayFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"

using curvekick::Replay;
using curvekick::ReplayError;
using curvekick::ReplayEvent;
using curvekick::ReplayFile;
using curvekick::ReplayPanelInput;
using curvekick::ReplayPanelView;
using curvekick::ReplayRecorder;
using platform::PointerAction;

namespace {

Replay ParseOk(std::string_view text) {
  auto result = ReplayFile::Parse(text, "test.replay");
  if (auto* error = std::get_if<ReplayError>(&result)) {
    // A non-fatal failure, since a fatal gtest assertion cannot be used in a function that returns
    // a value. The caller goes on with an empty replay.
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<Replay>(result);
}

std::string ParseError(std::string_view text) {
  auto result = ReplayFile::Parse(text, "bad.replay");
  auto* error = std::get_if<ReplayError>(&result);
  // The placeholder matches none of the expected messages, so input that is wrongly accepted fails
  // the comparison and shows why.
  return error ? error->message : "(parsed)";
}

}  // namespace

TEST(ReplayFile, RoundTripKeepsEveryValueExactly) {
  Replay replay;
  replay.picture = {1080, 1920};
  // 1/60 has no exact binary or short decimal form, so it only survives if enough digits are
  // written.
  replay.frameSeconds = 1.0 / 60;
  // The values stress the number format: fractions without an exact form, a negative coordinate
  // and one small enough to invite an exponent.
  replay.events = {
      {1, PointerAction::Down, {0.1f, 1919.99f}},
      {1, PointerAction::Move, {1.0f / 3.0f, -2.5f}},  // two events in one frame, and off the picture
      {7, PointerAction::Move, {540.0f, 3e-7f}},
      {90, PointerAction::Up, {1079.5f, 0.0f}},
  };
  replay.endFrame = 120;
  const std::string text = ReplayFile::Format(replay);
  const Replay back = ParseOk(text);
  EXPECT_EQ(back.picture, replay.picture);
  EXPECT_EQ(back.frameSeconds, replay.frameSeconds) << "the frame time must read back bit for bit";
  EXPECT_EQ(back.events, replay.events);
  EXPECT_EQ(back.endFrame, 120);
  EXPECT_EQ(back.FrameCount(), 120);
  // Formatting the parsed replay again must give the same text, which also covers anything the
  // field checks above leave out.
  EXPECT_EQ(ReplayFile::Format(back), text);
}

TEST(ReplayFile, CommentsBlankLinesCrlfAndACutOffRecording) {
  // Mixes line endings, a comment ahead of the header, an indented comment, and a tab and a double
  // space as separators.
  const Replay replay = ParseOk(
      "# a bug report\r\n"
      "curvekick-replay 1 540x960 0.02\r\n"
      "\r\n"
      "   # indented comment\n"
      "3\tdown  10 20\n"
      "5 up 10 20");  // no end line and no final newline: the run crashed
  EXPECT_EQ(replay.frameSeconds, 0.02);
  ASSERT_EQ(replay.events.size(), 2u);
  EXPECT_EQ(replay.events[1], (ReplayEvent{5, PointerAction::Up, {10.0f, 20.0f}}));
  // endFrame is an optional; here it must be empty, not zero.
  EXPECT_FALSE(replay.endFrame);
  EXPECT_EQ(replay.FrameCount(), 5) << "without an end line the replay ends with its last event";
  // With neither events nor an end line there is no last frame to count, so the length is 0.
  EXPECT_EQ(ParseOk("curvekick-replay 1 540x960 0.02\n").FrameCount(), 0);
}

TEST(ReplayFile, BadInputNamesTheFileAndLine) {
  const std::string header = "curvekick-replay 1 540x960 0.0166\n";
  // Each expected text is only a part of the message, so a case can leave out the file name or the
  // tail of the wording.
  const std::pair<std::string, std::string> cases[] = {
      {"", "replay file bad.replay: no header line"},
      {"# only a comment\n", "replay file bad.replay: no header line"},
      {"10 down 1 2\n", "line 1: expected the header 'curvekick-replay 1 WIDTHxHEIGHT FRAME_SECONDS'"},
      {"curvekick-replay 1 540x960\n", "line 1: expected the header"},
      {"curvekick-replay 2 540x960 0.02\n",
       "line 1: version 2 is not supported (this build reads version 1)"},
      {"curvekick-replay 1 540*960 0.02\n", "line 1: invalid picture size '540*960'"},
      {"curvekick-replay 1 0x960 0.02\n", "line 1: invalid picture size '0x960'"},
      {"curvekick-replay 1 540x960 0\n", "line 1: invalid frame time '0'"},
      {"curvekick-replay 1 540x960 -0.02\n", "line 1: invalid frame time '-0.02'"},
      {"curvekick-replay 1 540x960 inf\n", "line 1: invalid frame time 'inf'"},
      {"curvekick-replay 1 540x960 2\n", "line 1: invalid frame time '2'"},
      {header + "\n# c\n4 tap 1 2\n", "bad.replay, line 4: unknown event kind 'tap'"},
      {header + "4 down 1\n", "line 2: expected 'FRAME down X Y'"},
      {header + "4 down 1 2 3\n", "line 2: expected 'FRAME down X Y'"},
      {header + "4\n", "line 2: expected 'FRAME down|move|up X Y' or 'FRAME end'"},
      {header + "0 down 1 2\n", "line 2: invalid frame number '0': frames start at 1"},
      {header + "x down 1 2\n", "line 2: invalid frame number 'x'"},
      {header + "4 down 1 two\n", "line 2: invalid position '1 two': expected two finite numbers"},
      {header + "4 down nan 2\n", "line 2: invalid position 'nan 2'"},
      {header + "4 down 1 1e99\n", "line 2: invalid position '1 1e99'"},
      {header + "5 down 1 2\n4 up 1 2\n",
       "line 3: frame 4 comes after frame 5: frame numbers must not decrease"},
      {header + "5 down 1 2\n4 end\n", "line 3: frame 4 comes after frame 5"},
      {header + "6 end\n7 down 1 2\n", "line 3: nothing may follow the end line"},
      {header + "6 end now\n", "line 2: the end line is 'FRAME end'"},
      {header + "4 press\n", "line 2: expected 'FRAME press NAME'"},
      {header + "4 press Load Level\n", "line 2: expected 'FRAME press NAME'"},
      {header + "4 set coinAmount\n", "line 2: expected 'FRAME set NAME VALUE'"},
      {header + "4 set coinAmount ten\n", "line 2: invalid value 'ten': expected a whole number"},
      {header + "4 set coinAmount 99999999999\n", "line 2: invalid value '99999999999'"},
      {header + "4 panel open\n", "line 2: expected 'FRAME panel show' or 'FRAME panel hide'"},
      {header + "5 press AddCoin\n4 down 1 2\n", "line 3: frame 4 comes after frame 5"},
  };
  for (const auto& [text, expected] : cases) {
    const std::string message = ParseError(text);
    EXPECT_NE(message.find(expected), std::string::npos) << "input:\n" << text << "\nmessage: " << message;
    // rfind with start position 0 matches only at the very beginning, so this demands that every
    // message starts with the file name.
    EXPECT_EQ(message.rfind("replay file bad.replay", 0), 0u) << message;
  }
}

// The debug panel's lines ride beside the pointer events: read in order, written back merged by frame,
// and they count toward the replay's length.
TEST(ReplayFile, DebugPanelInputsReadAndWriteBackWithThePointerEvents) {
  // Frame 3 holds a pointer event, a view change and a value, which is the order Format writes
  // them in. The final comparison depends on the lines keeping that order.
  const std::string text =
      "curvekick-replay 1 540x960 0.02\n"
      "3 down 10 20\n"
      "3 panel show\n"
      "3 set TargetLevelNo -25\n"
      "4 press LoadLevel\n"
      "5 up 10 20\n"
      "9 panel hide\n";
  auto parsed = ReplayFile::Parse(text, "panel.replay");
  ASSERT_TRUE(std::holds_alternative<Replay>(parsed)) << std::get<ReplayError>(parsed).message;
  const Replay& replay = std::get<Replay>(parsed);
  // Only the down and up lines land here; the four panel lines go into the two lists checked
  // below.
  EXPECT_EQ(replay.events.size(), 2u);
  using platform::DebugInput;
  // A press line carries no value, so its input is expected with 0.
  EXPECT_EQ(replay.panelInputs,
            (std::vector<ReplayPanelInput>{{3, {DebugInput::Kind::Set, "TargetLevelNo", -25}},
                                           {4, {DebugInput::Kind::Press, "LoadLevel", 0}}}));
  // show and hide are kept apart from the inputs, as true and false.
  EXPECT_EQ(replay.panelViews, (std::vector<ReplayPanelView>{{3, true}, {9, false}}));
  // The last pointer event is at frame 5 and the last input at frame 4, so the length of 9 can
  // only come from the hide line.
  EXPECT_EQ(replay.FrameCount(), 9) << "the last line, a panel line, sets the length";
  EXPECT_EQ(ReplayFile::Format(replay), text);
}

TEST(ReplayFile, ReadNamesAFileItCannotRead) {
  ck::test::TempDir dir;
  // On Linux a directory can be opened for reading and only the read itself fails, so this case
  // needs its own check beside the missing file.
  std::filesystem::create_directory(dir / "folder.replay");
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {dir / "missing.replay", "No such file or directory"},
      {dir / "folder.replay", "Is a directory"},  // used to escape as an exception from the stream read
  };
  for (const auto& c : cases) {
    auto result = ReplayFile::Read(c.path);
    auto* error = std::get_if<ReplayError>(&result);
    ASSERT_NE(error, nullptr) << c.path;
    // The message must hold the full path, and the system's reason is checked separately below.
    EXPECT_NE(error->message.find(c.path.string() + ": cannot be opened for reading"), std::string::npos)
        << error->message;
    EXPECT_NE(error->message.find(c.reason), std::string::npos) << error->message;
  }
}

TEST(ReplayRecorder, StreamsEventsSoACutOffRecordingStillReads) {
  ck::test::TempDir dir;
  const auto path = dir / "run.replay";
  ReplayRecorder recorder;
  std::string error;
  // Open takes the picture size and frame time because they belong in the header, ahead of the
  // first event.
  ASSERT_TRUE(recorder.Open(path, {270, 480}, 0.025, error)) << error;
  recorder.Write({2, PointerAction::Down, {10.5f, 20.25f}});
  recorder.Write({3, PointerAction::Up, {11.0f, 40.0f}});

  // Before Finish, as after a crash: the events written so far are on disk.
  auto partial = ReplayFile::Read(path);
  ASSERT_TRUE(std::holds_alternative<Replay>(partial)) << std::get<ReplayError>(partial).message;
  EXPECT_EQ(std::get<Replay>(partial).events.size(), 2u);
  EXPECT_FALSE(std::get<Replay>(partial).endFrame);

  // The end frame may lie well after the last event, here 9 against 3, so the replay keeps the
  // idle frames at the end of the run.
  ASSERT_TRUE(recorder.Finish(9, error)) << error;
  auto finished = ReplayFile::Read(path);
  ASSERT_TRUE(std::holds_alternative<Replay>(finished));
  const Replay& replay = std::get<Replay>(finished);
  EXPECT_EQ(replay.picture, (curvekick::WindowSize{270, 480}));
  EXPECT_EQ(replay.frameSeconds, 0.025);
  EXPECT_EQ(replay.events[0], (ReplayEvent{2, PointerAction::Down, {10.5f, 20.25f}}));
  EXPECT_EQ(replay.endFrame, 9);
}

TEST(ReplayRecorder, ReportsAFileItCannotCreateOrFinish) {
  ck::test::TempDir dir;
  ReplayRecorder recorder;
  std::string error;
  // The parent directory is missing and Open is expected to fail rather than create it.
  EXPECT_FALSE(recorder.Open(dir / "no-such-dir" / "run.replay", {540, 960}, 0.02, error));
  EXPECT_NE(error.find("run.replay: cannot be created"), std::string::npos) << error;

  // A full disk: every write fails, and Finish must say so rather than report a good recording.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ReplayRecorder full;
  // Opening the device works and only writes to it fail, so the trouble has to be remembered until
  // Finish.
  ASSERT_TRUE(full.Open("/dev/full", {540, 960}, 0.02, error));
  full.Write({1, PointerAction::Down, {1.0f, 2.0f}});
  // Cleared so that the text found below can only come from Finish.
  error.clear();
  EXPECT_FALSE(full.Finish(5, error));
  EXPECT_NE(error.find("writing failed"), std::string::npos) << error;
}

TEST(ReplayFile, EveryReplayKeptInTheRepositoryReads) {
  int files = 0;
  // CK_SOURCE_DIR has to be defined by the build as a path string. The iterator looks at the
  // replays folder itself and does not descend into subfolders.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(CK_SOURCE_DIR) / "replays")) {
    if (entry.path().extension() != ".replay") continue;
    ++files;
    auto result = ReplayFile::Read(entry.path());
    ASSERT_TRUE(std::holds_alternative<Replay>(result)) << std::get<ReplayError>(result).message;
    EXPECT_TRUE(std::get<Replay>(result).endFrame) << entry.path() << " should end with an end line";
  }
  // Without this an empty folder, or one with no matching extension, would pass without reading
  // anything.
  EXPECT_GT(files, 0);
}
