// Runs the real curvekick executable as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/audio/WavFile.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Image.h"
#include "tests/support/TempDir.h"

// Starts the curvekick binary with chosen arguments and environment, then judges it from outside
// by its exit code, its output, the files it leaves, its mapped libraries, its pictures and its
// captured sound. Child spawns the process with both output streams redirected into files of a
// TempDir, and Wait turns its end into a Finished that the tests inspect. RunCurvekick does both
// steps in one go, and RunOffscreen adds the settings for a windowed run. Runs that share a
// TempDir reuse the same two output files, so they go one after the other. Signal and Pid belong
// before Wait, which gives up the process id.
extern char** environ;

namespace {

// How a child ended and what it printed. A normal exit sets exitCode and leaves signal at 0; a
// death by signal sets signal and leaves exitCode at -1. If the child never started, both defaults
// stay, so a check for an expected exit code still fails.
struct Finished {
  int exitCode = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// Reads the whole file as it stands now. A file that cannot be opened yields an empty string,
// which lets WaitForStderr poll without treating that as an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Owns one spawned process. While _pid is positive the process has yet to be reaped, and either
// Wait or the destructor must do that; -1 means there is nothing left to reap.
class Child {
 public:
  Child(const ck::test::TempDir& dir, std::vector<std::string> arguments,
        std::map<std::string, std::string> environment = {})
      : _outPath(dir / "stdout.txt"), _errPath(dir / "stderr.txt") {
    // By convention argv[0] is the program itself, and the same string serves below as the path to
    // execute. posix_spawn does not search PATH, so this must be a path that works as it stands.
    arguments.insert(arguments.begin(), CK_CURVEKICK_BINARY);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      // Inherited entries named in `environment` are dropped here and added back with their new
      // value, so a name never appears twice. For "HOME=/root" the compared name is "HOME". A
      // variable can be replaced or set to empty this way, but not removed.
      if (!environment.contains(text.substr(0, text.find('=')))) env.push_back(text);
    }
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);

    // Both arrays borrow the character buffers of `arguments` and `env`, so neither vector may
    // change between here and the spawn. The null pointers mark the ends, as exec requires.
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, in place of its stdout and stderr. O_TRUNC matters when a
    // test runs several children in one TempDir: without it, text from a longer earlier run could
    // remain after the new output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawn reports failure through its return value and then leaves the pid unspecified, so
    // it is reset by hand. Otherwise the destructor could signal an unrelated process.
    if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // EXPECT rather than ASSERT, because the fatal form returns from the enclosing function with a
    // value and does not compile in a constructor. The test therefore goes on after a failed
    // start, and Wait reports exit code -1.
    EXPECT_GT(_pid, 0) << "cannot start " << argv[0];
  }
  // Cleans up when a test leaves before Wait, for example through a failed ASSERT. SIGKILL cannot
  // be caught, so the blocking waitpid that follows is not held up by a child that ignores
  // signals. After Wait this does nothing.
  ~Child() {
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }

  // Polls the child's stderr until `text` shows up (or the child ends).
  bool WaitForStderr(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    // The steady clock keeps the timeout right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      // The file is read again from its start on each round, so text that the child writes in
      // several pieces is still found once it is complete.
      if (ReadFile(_errPath).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Signal(int signal) { ::kill(_pid, signal); }
  pid_t Pid() const { return _pid; }

  // Blocks without a timeout until the child ends, so the child needs a reason to stop: a frame
  // budget, the end of a replay, a screenshot, an error or a signal sent beforehand.
  Finished Wait() {
    Finished result;
    int status = 0;
    if (_pid > 0 && ::waitpid(_pid, &status, 0) == _pid) {
      if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    // The id is given up once the child is reaped. The system may hand the number to another
    // process, which the destructor would otherwise kill.
    _pid = -1;
    // Read after the child has ended, so the files hold its complete output. The strings are
    // copies and stay valid when a later run in the same directory overwrites the files.
    result.out = ReadFile(_outPath);
    result.err = ReadFile(_errPath);
    return result;
  }

 private:
  std::filesystem::path _outPath;
  std::filesystem::path _errPath;
  pid_t _pid = -1;
};

// Runs the child to its end and returns the result. The arguments must make it stop by itself,
// since the caller gets no chance to signal it.
Finished RunCurvekick(const ck::test::TempDir& dir, std::vector<std::string> arguments,
                      std::map<std::string, std::string> environment = {}) {
  Child child(dir, std::move(arguments), std::move(environment));
  return child.Wait();
}

// Part of the message for a missing context. Together with exit code 2 it tells a machine without
// OpenGL apart from other failures that share the code.
constexpr const char* kNoContext = "No OpenGL 3.3 context";
// A recording kept in the source tree. Several tests rely on its content: it lasts 400 frames,
// starts from level 1 and contains a drag that leads to a goal.
const std::string kKeptReplay = std::string(CK_SOURCE_DIR) + "/replays/first-goal.replay";

// The digest of the final scene, from the log line a replayed or recorded run ends with.
std::string FinalDigest(const Finished& finished) {
  const std::string marker = "scene digest ";
  const size_t at = finished.err.rfind(marker);
  // rfind picks the last digest if the log has several. The marker is 13 characters long, so the
  // 16 characters after it are returned. A run without the line gives an empty string, and since
  // two empty strings compare equal, tests check for emptiness before comparing digests.
  return at == std::string::npos ? std::string() : finished.err.substr(at + marker.size(), 16);
}

// The environment of a child that opens a window. LeakSanitizer's own tracer sometimes crashes
// (signal 11 reading a thread's dynamic TLS) while Mesa's driver threads are still alive at exit, and
// turns a run that was fine into exit 1. Windowed children therefore run without leak detection, for
// that reason only; headless children and every test binary keep it.
std::map<std::string, std::string> WindowedEnvironment(std::map<std::string, std::string> environment) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The inherited options are kept and the new one goes last, so that it overrides an earlier
  // detect_leaks. "verbosity=1" becomes "verbosity=1:detect_leaks=0"; an unset or empty variable
  // gives just "detect_leaks=0", without a leading colon. An ASAN_OPTIONS entry already in the map
  // is replaced.
  environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  return environment;
}

// A windowed run on SDL's offscreen driver; skips the calling test when this machine has no GL at all.
Finished RunOffscreen(const ck::test::TempDir& dir, std::vector<std::string> arguments) {
  return RunCurvekick(dir, std::move(arguments), WindowedEnvironment({{"SDL_VIDEODRIVER", "offscreen"}}));
}
// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself. Use it before the first check of the exit code, or a machine without OpenGL reports a
// failure instead of a skip.
#define SKIP_WITHOUT_GL(finished)                                                         \
  if ((finished).exitCode == 2 && (finished).err.find(kNoContext) != std::string::npos) { \
    GTEST_SKIP() << "no OpenGL context on this machine: " << (finished).err;              \
  }

}  // namespace

TEST(CurvekickProcess, VersionAndHelpGoToStdoutAndSucceed) {
  ck::test::TempDir dir;
  const Finished version = RunCurvekick(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("curvekick ") + CK_VERSION + "\n");

  const Finished help = RunCurvekick(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--frames N"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "help touches no data";
}

TEST(CurvekickProcess, UsageErrorsExitWithCodeTwoAndNameTheProblem) {
  ck::test::TempDir dir;
  // An unknown option, a value that does not parse and a missing value. Each must end with code 2,
  // keep stdout empty and point the user to --help on stderr.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--headless", "--frames", "many"}, "invalid value 'many' for --frames"},
      {{"--log-level"}, "option --log-level needs a value"},
  };
  for (const auto& [arguments, expected] : cases) {
    const Finished finished = RunCurvekick(dir, arguments);
    EXPECT_EQ(finished.exitCode, 2) << expected;
    EXPECT_NE(finished.err.find(std::string("curvekick: ") + expected), std::string::npos) << finished.err;
    EXPECT_NE(finished.err.find("--help"), std::string::npos);
    EXPECT_TRUE(finished.out.empty());
  }
}

TEST(CurvekickProcess, HeadlessRunKeepsThePreferenceStoreInTheDataDirectory) {
  ck::test::TempDir dir;
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--frames", "3", "--data-dir", (dir / "data").string()});
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "preferences.sqlite")) << finished.err;
  EXPECT_NE(finished.err.find("stopped after 3 frames"), std::string::npos) << finished.err;
  const auto perms = std::filesystem::status(dir / "data").permissions();
  // The mask drops special bits such as setgid, which a directory may inherit from its parent, and
  // compares the nine access bits. They must equal 0700: full access for the owner, none for group
  // and others.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(CurvekickProcess, DefaultDataDirectoryFollowsXdgDataHome) {
  ck::test::TempDir dir;
  // No --data-dir is given, so the program has to choose the directory itself. HOME points into
  // the temporary directory as well, which keeps a fallback based on it away from the real home of
  // whoever runs the test.
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--frames=1"},
                   {{"XDG_DATA_HOME", (dir / "xdg").string()}, {"HOME", dir.Path().string()}});
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "xdg" / "curvekick" / "preferences.sqlite")) << finished.err;
}

TEST(CurvekickProcess, UnusableDataDirectoryIsAStartupFailure) {
  ck::test::TempDir dir;
  // A path below a regular file cannot become a directory, whoever runs the test. Taking away
  // write permission instead would not stop root.
  const auto file = dir.Write("plain-file", "x");
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--frames", "1", "--data-dir", (file / "sub").string()});
  EXPECT_EQ(finished.exitCode, 1);
  EXPECT_NE(finished.err.find("cannot create the data directory"), std::string::npos) << finished.err;
}

TEST(CurvekickProcess, TerminationSignalsEndTheRunCleanly) {
  for (int signal : {SIGTERM, SIGINT}) {
    ck::test::TempDir dir;
    // Without --frames the run has no end of its own, so a clean stop can be credited to the
    // signal. Each signal gets a fresh directory, which keeps the first child's log out of the
    // second one's checks.
    Child child(dir, {"--headless", "--data-dir", (dir / "data").string()});
    // The signal is sent after the run reports itself as started, because one that arrives during
    // start-up would test something else.
    ASSERT_TRUE(child.WaitForStderr("is running"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let some frames run
    child.Signal(signal);
    const Finished finished = child.Wait();
    // A process killed by the default action reports the signal and no exit code. Zero here
    // together with exit code 0 shows that the program handled the signal and left through its
    // normal end.
    EXPECT_EQ(finished.signal, 0) << "the signal must not kill the process";
    EXPECT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_NE(finished.err.find("stopped after"), std::string::npos) << finished.err;
  }
}

TEST(CurvekickProcess, HeadlessReplayReproducesTheSameFinalSceneEveryTime) {
  ck::test::TempDir dir;
  // Gives each run its own data directory, so that progress stored by one run cannot change the
  // starting state of the next and with it the digest.
  auto replayInFreshData = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--headless", "--data-dir", (dir / name).string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunCurvekick(dir, arguments);
  };
  const Finished first = replayInFreshData("first", {"--replay", kKeptReplay});
  // The second run also records. Its digest must still match the first, which shows both that the
  // replay is repeatable and that recording does not disturb the game.
  const Finished second =
      replayInFreshData("second", {"--replay", kKeptReplay, "--record", (dir / "again.replay").string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // No --frames is passed, so the count of 400 comes from the replay file itself.
  EXPECT_NE(first.err.find("Run ended after 400 frames"), std::string::npos)
      << "a replay ends with its recording";
  ASSERT_FALSE(FinalDigest(first).empty()) << first.err;
  // Comes after the check that the first digest is not empty; otherwise two missing digests would
  // pass as equal.
  EXPECT_EQ(FinalDigest(first), FinalDigest(second));

  std::ifstream again(dir / "again.replay");
  const std::string recorded((std::istreambuf_iterator<char>(again)), {});
  EXPECT_NE(recorded.find("\n# recorded from main level 1; replay it with --level 1"), std::string::npos)
      << recorded;

  // The recording made during the second replay plays the same run a third time.
  const Finished third = replayInFreshData("third", {"--replay", (dir / "again.replay").string()});
  EXPECT_EQ(FinalDigest(third), FinalDigest(first)) << third.err;

  // And the events mattered: the same frames without them end elsewhere.
  dir.Write("idle.replay", "curvekick-replay 1 540x960 0.016666666666666666\n400 end\n");
  const Finished idle = replayInFreshData("idle", {"--replay", (dir / "idle.replay").string()});
  EXPECT_EQ(idle.exitCode, 0) << idle.err;
  EXPECT_NE(FinalDigest(idle), FinalDigest(first)) << "the replayed drag must change the game";
}

TEST(CurvekickProcess, BadReplayOrRecordFileIsAFailureNamingTheFile) {
  ck::test::TempDir dir;
  const auto bad = dir.Write("bad.replay", "curvekick-replay 1 540x960 0.02\n# fine so far\n12 down 1\n");
  const Finished badReplay =
      RunCurvekick(dir, {"--headless", "--replay", bad.string(), "--data-dir", (dir / "d").string()});
  EXPECT_EQ(badReplay.exitCode, 1);
  EXPECT_NE(
      badReplay.err.find("curvekick: replay file " + bad.string() + ", line 3: expected 'FRAME down X Y'"),
      std::string::npos)
      << badReplay.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "d")) << "a bad replay stops the run before it touches any data";

  const Finished folderReplay =
      RunCurvekick(dir, {"--headless", "--replay", dir.Path().string(), "--data-dir", (dir / "d").string()});
  EXPECT_EQ(folderReplay.exitCode, 1) << folderReplay.err;
  // Compares the whole of stderr, not a part of it: the run must stop with this one line and log
  // nothing before or after it.
  EXPECT_EQ(folderReplay.err, "curvekick: replay file " + dir.Path().string() +
                                  ": cannot be opened for reading (Is a directory)\n");

  // The folder "missing" does not exist, and the run must fail rather than create it for the
  // recording.
  const Finished badRecord =
      RunCurvekick(dir, {"--headless", "--frames", "1", "--record", (dir / "missing" / "r.replay").string(),
                         "--data-dir", (dir / "d").string()});
  EXPECT_EQ(badRecord.exitCode, 1);
  EXPECT_NE(badRecord.err.find("r.replay: cannot be created"), std::string::npos) << badRecord.err;
}

TEST(CurvekickProcess, AnUnattendedRunOnBrokenLevelContentExitsOne) {
  ck::test::TempDir dir;
  const auto content = dir / "content";
  // Works on a copy of the content, so that the broken level never touches the source tree.
  std::filesystem::copy(std::string(CK_SOURCE_DIR) + "/content", content,
                        std::filesystem::copy_options::recursive);
  // The JSON is well formed, but "colour" is not an accepted field. The error has to come from
  // checking the content, and must name the file, the object and the field.
  dir.Write("content/Levels/Level_FirstKick.json", R"({"objects":[{"name":"Level","colour":"red"}]})");
  const Finished finished = RunCurvekick(dir, {"--headless", "--frames", "90", "--content-dir",
                                               content.string(), "--data-dir", (dir / "data").string()});
  EXPECT_EQ(finished.exitCode, 1) << "it used to exit 0, the player left on an empty pitch";
  EXPECT_NE(finished.err.find("Level_FirstKick.json\": object \"Level\", field \"colour\""),
            std::string::npos)
      << finished.err;
  EXPECT_NE(finished.err.find("curvekick: the run met 1 content error (see the log)"), std::string::npos)
      << finished.err;
}

TEST(CurvekickProcess, LevelOptionStoresTheStartingLevel) {
  ck::test::TempDir dir;
  const Finished finished = RunCurvekick(
      dir, {"--headless", "--frames", "2", "--level", "3", "--data-dir", (dir / "data").string()});
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  // Opened after the child has ended, so this reads what the run left on disk and not a state it
  // still holds in memory.
  platform::PreferenceStore store(dir / "data" / "preferences.sqlite");
  EXPECT_EQ(store.GetInt("playerLevel"), 3);
}

TEST(CurvekickProcess, StartupLogsTheTimeToTheFirstPlayableFrame) {
  ck::test::TempDir dir;
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--frames", "60", "--data-dir", (dir / "data").string()});
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_NE(finished.err.find("Start-up: first playable frame (frame "), std::string::npos) << finished.err;
  EXPECT_NE(finished.err.find(" ms after main; scene loaded after "), std::string::npos) << finished.err;
  EXPECT_NE(finished.err.find("; first frame run "), std::string::npos) << finished.err;
  EXPECT_NE(finished.err.find("Start-up phases: "), std::string::npos) << finished.err;
}

TEST(CurvekickProcess, ScreenshotWritesTheLastFrameAsAPng) {
  ck::test::TempDir dir;
  const auto shot = dir / "shot.png";
  // The window size is not the default on purpose of the check below: the PNG must have exactly
  // 270x480 pixels. The screenshot shows frame 40, the last one in the budget.
  const Finished finished = RunOffscreen(dir, {"--frames", "40", "--window", "270x480", "--screenshot",
                                               shot.string(), "--data-dir", (dir / "data").string()});
  SKIP_WITHOUT_GL(finished);
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_NE(finished.err.find("Screenshot of frame 40 written to"), std::string::npos) << finished.err;
  platform::Image image;
  ASSERT_TRUE(platform::Image::LoadPng(shot, image));
  EXPECT_EQ(image.width, 270);
  EXPECT_EQ(image.height, 480);
  // A drawn level, not a cleared or covered screen: the sky at the top differs from the pitch below.
  const platform::Color top = image.At(135, 5);
  const platform::Color bottom = image.At(135, 470);
  // The differences of the three channels are summed, so a change of 0.1 in each gives 0.3 and
  // passes, while a picture of one flat colour gives 0 and fails.
  EXPECT_GT(std::abs(top.r - bottom.r) + std::abs(top.g - bottom.g) + std::abs(top.b - bottom.b), 0.2f);
}

TEST(CurvekickProcess, ScreenshotWithoutAFrameBudgetWaitsForThePlayableLevel) {
  ck::test::TempDir dir;
  const auto shot = dir / "start.png";
  const Finished finished =
      RunOffscreen(dir, {"--screenshot", shot.string(), "--data-dir", (dir / "data").string()});
  SKIP_WITHOUT_GL(finished);
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  ASSERT_TRUE(std::filesystem::exists(shot)) << finished.err;
  const size_t playable = finished.err.find("Start-up: first playable frame");
  const size_t written = finished.err.find("Screenshot of frame");
  ASSERT_NE(playable, std::string::npos) << finished.err;
  EXPECT_GT(written, playable) << finished.err;
  EXPECT_EQ(finished.err.find("was not playable"), std::string::npos) << finished.err;
}

TEST(CurvekickProcess, UnwritableScreenshotIsAFailure) {
  ck::test::TempDir dir;
  const auto file = dir.Write("plain-file", "x");  // no directory can be made under a file
  std::vector<std::filesystem::path> targets = {file / "shot.png"};
  // /dev/full can be opened, but writing to it fails with "no space left". It thus covers an error
  // during the write, while the first target already fails at its path. Systems without the device
  // test the first target alone.
  if (std::filesystem::exists("/dev/full")) targets.emplace_back("/dev/full");  // a full disk
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const Finished finished = RunOffscreen(
        dir, {"--frames", "2", "--screenshot", target.string(), "--data-dir", (dir / "data").string()});
    SKIP_WITHOUT_GL(finished);
    EXPECT_EQ(finished.exitCode, 1);
    EXPECT_NE(finished.err.find("curvekick: the screenshot could not be written to"), std::string::npos)
        << finished.err;
    EXPECT_EQ(finished.err.find("Screenshot of frame"), std::string::npos)
        << "no success line: " << finished.err;
  }
}

TEST(CurvekickProcess, NoGlContextSaysSoInOneLineAndExitsTwo) {
  ck::test::TempDir dir;
  // The dummy driver has no OpenGL at all; naming a driver also rules out the offscreen fallback.
  const Finished finished = RunCurvekick(dir, {"--frames", "3", "--data-dir", (dir / "data").string()},
                                         {{"SDL_VIDEODRIVER", "dummy"}});
  EXPECT_EQ(finished.exitCode, 2);
  const size_t line = finished.err.find("curvekick: No OpenGL 3.3 context could be created");
  ASSERT_NE(line, std::string::npos) << finished.err;
  // Cuts the message at its line end, so that the hint about --headless must stand in the same
  // line and not somewhere later in the log. If there is no newline, substr takes the rest of the
  // text.
  const std::string message = finished.err.substr(line, finished.err.find('\n', line) - line);
  EXPECT_NE(message.find("--headless"), std::string::npos) << message;
  EXPECT_TRUE(finished.out.empty());
}

// The shared libraries a running child has mapped, by file name.
std::vector<std::string> MappedLibraries(pid_t pid) {
  // Linux lists a process's mappings here, one per line with the file's path last. The child must
  // still be running; for one that is gone the list comes back empty.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    // Looks for ".so" after the last slash, so a folder name containing it does not count. A line
    // ending in "/usr/lib/libGL.so.1" gives "libGL.so.1"; anonymous mappings have no slash and are
    // skipped.
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    // A library is mapped in several segments, each with its own line, so repeats are dropped.
    if (std::find(libraries.begin(), libraries.end(), name) == libraries.end()) libraries.push_back(name);
  }
  return libraries;
}

// Compares beginnings, since the file names carry version suffixes: rfind with position 0 can
// match at the very start and nowhere else. "libGL" therefore also matches "libGLX.so.0" and
// "libGLdispatch.so.0".
bool MapsOneOf(const std::vector<std::string>& libraries, std::initializer_list<const char*> prefixes) {
  return std::any_of(libraries.begin(), libraries.end(), [&](const std::string& library) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* prefix) { return library.rfind(prefix, 0) == 0; });
  });
}

// What only a window or the sound card needs: SDL2 and what it brings (display and sound servers), and
// the GL loader and libraries.
constexpr std::initializer_list<const char*> kWindowOnlyLibraries = {
    "libSDL2",   "libX11",  "libxcb",   "libwayland", "libpulse",
    "libasound", "libdbus", "libepoxy", "libGL",      "libEGL"};

// The maps of a child once its first playable frame has run; the child is then interrupted (and must end
// well).
std::vector<std::string> LibrariesOfARunningChild(const ck::test::TempDir& dir,
                                                  std::vector<std::string> arguments,
                                                  std::map<std::string, std::string> environment) {
  // The arguments must not limit the run, because the child has to be alive while its maps are
  // read.
  Child child(dir, std::move(arguments), std::move(environment));
  EXPECT_TRUE(child.WaitForStderr("Start-up: first playable frame")) << ReadFile(dir / "stderr.txt");
  // Read before the signal is sent, since the mappings vanish with the process. By the first
  // playable frame, libraries loaded during start-up are in place too.
  std::vector<std::string> libraries = MappedLibraries(child.Pid());
  child.Signal(SIGINT);
  const Finished finished = child.Wait();
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  return libraries;
}

TEST(CurvekickProcess, AHeadlessRunMapsNoWindowLibraryWhileAWindowedRunStillLoadsThem) {
  ck::test::TempDir dir;
  const std::vector<std::string> headless = LibrariesOfARunningChild(
      dir, {"--headless", "--offline", "--data-dir", (dir / "headless").string()}, {});
  // An empty list would satisfy the next check without proving anything, for example if the maps
  // could not be read.
  ASSERT_FALSE(headless.empty());
  EXPECT_FALSE(MapsOneOf(headless, kWindowOnlyLibraries))
      << "a headless run mapped: " << testing::PrintToString(headless);

  // A short run finds out first whether this machine has OpenGL. LibrariesOfARunningChild returns
  // no Finished to test for a skip, and would report the missing context as a failure.
  const Finished probe = RunOffscreen(dir, {"--frames", "1", "--data-dir", (dir / "probe").string()});
  SKIP_WITHOUT_GL(probe);
  const std::vector<std::string> windowed =
      LibrariesOfARunningChild(dir, {"--offline", "--data-dir", (dir / "windowed").string()},
                               WindowedEnvironment({{"SDL_VIDEODRIVER", "offscreen"}}));
  EXPECT_TRUE(MapsOneOf(windowed, {"libSDL2"})) << testing::PrintToString(windowed);
  EXPECT_TRUE(MapsOneOf(windowed, {"libepoxy"})) << testing::PrintToString(windowed);
}

TEST(CurvekickProcess, WithoutSdlOrTheGlLoaderAWindowSaysSoAndExitsTwoWhileHeadlessStillRuns) {
  const std::pair<const char*, const char*> cases[] = {
      {"libSDL2-2.0.so.0", "curvekick: No window without SDL2"},
      {"libepoxy.so.0", "curvekick: No window without libepoxy"},
  };
  for (const auto& [library, expected] : cases) {
    ck::test::TempDir dir;
    // A file that is no library, found first under the library's name.
    dir.Write(std::string("lib/") + library, "not a library");
    // The dynamic loader searches LD_LIBRARY_PATH before the system folders, so it meets the
    // unusable file first and a good copy installed on the machine does not hide the case.
    const std::map<std::string, std::string> missing = {{"LD_LIBRARY_PATH", (dir / "lib").string()},
                                                        {"SDL_VIDEODRIVER", "offscreen"}};
    const Finished windowed =
        RunCurvekick(dir, {"--frames", "3", "--offline", "--data-dir", (dir / "data").string()},
                     WindowedEnvironment(missing));
    // Does not swallow the cases under test: they also exit with 2, but their messages say "No
    // window without", not the text the macro looks for.
    SKIP_WITHOUT_GL(windowed);
    EXPECT_EQ(windowed.exitCode, 2) << windowed.err;
    EXPECT_EQ(windowed.signal, 0) << windowed.err;
    const size_t line = windowed.err.find(expected);
    ASSERT_NE(line, std::string::npos) << windowed.err;
    const std::string message = windowed.err.substr(line, windowed.err.find('\n', line) - line);
    EXPECT_NE(message.find(library), std::string::npos) << message;
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;

    // The same unusable library is in place here. The run can succeed only if headless mode does
    // not need it, which rules out a hard link-time dependency.
    const Finished headless = RunCurvekick(
        dir, {"--headless", "--frames", "3", "--offline", "--data-dir", (dir / "data").string()}, missing);
    EXPECT_EQ(headless.exitCode, 0) << library << ": " << headless.err;
  }
}

TEST(CurvekickProcess, WithoutADisplayTheWindowFallsBackToTheOffscreenDriver) {
  ck::test::TempDir dir;
  const Finished finished =
      RunCurvekick(dir, {"--frames", "2", "--data-dir", (dir / "data").string()},
                   WindowedEnvironment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}));
  SKIP_WITHOUT_GL(finished);
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_NE(finished.err.find("Window open: offscreen video"), std::string::npos) << finished.err;
}

TEST(CurvekickProcess, WindowedReplayPlaysTheSameRunAsAHeadlessOne) {
  ck::test::TempDir dir;
  const std::vector<std::string> replay = {"--replay", kKeptReplay, "--frames", "60"};  // the drag is over
  // Adds the same replay and frame limit to both runs, so they differ in drawing, the screenshot
  // and their data directories, not in input or length.
  auto with = [&](std::vector<std::string> arguments, const std::string& data) {
    arguments.insert(arguments.end(), replay.begin(), replay.end());
    arguments.insert(arguments.end(), {"--data-dir", (dir / data).string()});
    return arguments;
  };
  const Finished windowed = RunOffscreen(dir, with({"--screenshot", (dir / "replay.png").string()}, "w"));
  SKIP_WITHOUT_GL(windowed);
  ASSERT_EQ(windowed.exitCode, 0) << windowed.err;
  EXPECT_NE(windowed.err.find("Screenshot of frame 60 written"), std::string::npos) << windowed.err;
  // Not reached on a machine without OpenGL, where there is no windowed digest to compare with.
  const Finished headless = RunCurvekick(dir, with({"--headless"}, "h"));
  ASSERT_EQ(headless.exitCode, 0) << headless.err;
  ASSERT_FALSE(FinalDigest(headless).empty()) << headless.err;
  EXPECT_EQ(FinalDigest(windowed), FinalDigest(headless)) << "drawing must not change what the game does";
}

namespace {

// Puts pictures outside the TempDir, so that they outlive the test and can be looked at after a
// failure. An unset or empty CK_ARTIFACT_DIR selects "artifacts" under the current directory,
// created if needed.
std::filesystem::path ArtifactPath(const std::string& name) {
  const char* dir = std::getenv("CK_ARTIFACT_DIR");
  auto path =
      (dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path() / "artifacts") / name;
  std::filesystem::create_directories(path.parent_path());
  return path;
}

// Tests how far green leads the other channels rather than its brightness, so lit and shaded grass
// can both pass. (0.3, 0.6, 0.2) passes; a light grey such as (0.7, 0.7, 0.7) does not.
bool IsPitchGreen(platform::Color c) {
  return c.g > c.r + 0.1f && c.g > c.b + 0.1f;
}
bool IsWhite(platform::Color c) {
  return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
}
// Blue must be strong and lead red by more than green. (0.1, 0.4, 0.9) passes, while white fails
// because no channel leads.
bool IsBadgeBlue(platform::Color c) {
  return c.b > 0.6f && c.b > c.r + 0.3f && c.b > c.g + 0.1f;
}

// Fraction of the pixels of a rectangle (x from the left, y from the top) that pass `test`.
template <class Test>
float Share(const platform::Image& image, int x0, int y0, int x1, int y1, Test test) {
  int hits = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) hits += test(image.At(x, y)) ? 1 : 0;
  return static_cast<float>(hits) / static_cast<float>((x1 - x0) * (y1 - y0));
}

// Columns of a band of rows in which nearly every pixel is white: the goal's posts.
std::vector<int> WhiteColumns(const platform::Image& image, int x0, int x1, int y0, int y1) {
  std::vector<int> columns;
  for (int x = x0; x < x1; ++x) {
    int white = 0;
    for (int y = y0; y < y1; ++y) white += IsWhite(image.At(x, y)) ? 1 : 0;
    // Requires 80% of the band, in whole numbers: for rows 340 to 430 that is 90 * 8 / 10 = 72
    // white pixels. The slack allows for something crossing a post, while thin net lines or small
    // white spots fall short.
    if (white >= (y1 - y0) * 8 / 10) columns.push_back(x);
  }
  return columns;
}

}  // namespace

// Level 1 as a fresh player first sees it, drawn by the real game in an offscreen GL context.
TEST(CurvekickProcess, LevelOneIsDrawnWithItsPitchGoalAndLevelText) {
  ck::test::TempDir dir;
  const auto shot = ArtifactPath("level1.png");
  const Finished finished = RunOffscreen(
      dir, {"--window", "540x960", "--screenshot", shot.string(), "--data-dir", (dir / "data").string()});
  SKIP_WITHOUT_GL(finished);
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  platform::Image image;
  ASSERT_TRUE(platform::Image::LoadPng(shot, image));
  // The regions below are fixed pixel positions for a 540x960 picture, so another size has to stop
  // the test here.
  ASSERT_EQ(image.width, 540);
  ASSERT_EQ(image.height, 960);

  // The pitch fills most of the lower half, around the ball, the kicker and the upgrade buttons.
  EXPECT_GT(Share(image, 0, 480, 540, 960, IsPitchGreen), 0.45f) << "see " << shot;
  // Two white posts stand on the pitch, one left and one right of the middle, with the net between.
  const auto left = WhiteColumns(image, 60, 270, 340, 430);
  const auto right = WhiteColumns(image, 270, 480, 340, 430);
  EXPECT_FALSE(left.empty()) << "no left post; see " << shot;
  EXPECT_FALSE(right.empty()) << "no right post; see " << shot;
  // The level number: the blue badge at the top left, with the white glyph "1" in its middle.
  EXPECT_GT(Share(image, 80, 110, 160, 190, IsBadgeBlue), 0.3f) << "see " << shot;
  // The glyph is thin, so a small share is enough: the region has 30 * 40 = 1200 pixels, and more
  // than 96 of them must be white.
  EXPECT_GT(Share(image, 105, 130, 135, 170, IsWhite), 0.08f) << "see " << shot;
}

// --- the debug options panel from a replay, and the sound capture ------------------------------------

TEST(CurvekickProcess, AReplayPressesTheDebugPanelsActionsAndARecordingKeepsThePresses) {
  ck::test::TempDir dir;
  // Each value is set one frame before the press that uses it. The run then goes on to frame 90
  // before it ends.
  dir.Write("panel.replay",
            "curvekick-replay 1 540x960 0.016666666666666666\n"
            "20 set coinAmount 120\n"
            "21 press AddCoin\n"
            "22 set TargetLevelNo 12\n"
            "23 press LoadLevel\n"
            "90 end\n");
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--data-dir", (dir / "data").string(), "--replay",
                         (dir / "panel.replay").string(), "--record", (dir / "again.replay").string()});
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  // This message would mean that a name in the replay matched nothing in the panel. It is checked
  // by itself, since the exit code is already known to be 0 at this point.
  EXPECT_EQ(finished.err.find("The debug panel has no"), std::string::npos) << finished.err;
  {
    platform::PreferenceStore store(dir / "data" / "preferences.sqlite");
    EXPECT_EQ(store.GetInt("currencyAmount"), 120) << "AddCoin ran; the quit saved the coins";
    EXPECT_EQ(store.GetInt("playerLevel"), 12) << "LoadLevel ran";
  }
  const std::string recorded = ReadFile(dir / "again.replay");
  // The leading and trailing newlines make each entry match a full line, so the frame number must
  // survive the recording too and not just the action.
  for (const char* line : {"\n20 set coinAmount 120\n", "\n21 press AddCoin\n", "\n23 press LoadLevel\n"}) {
    EXPECT_NE(recorded.find(line), std::string::npos) << line << " in\n" << recorded;
  }
}

namespace sound {

constexpr double kFrameSeconds = 1.0 / 60;

// The frame of the first release in a replay: the frame the shot is built and the ball starts.
long ReleaseFrame(const std::string& replay) {
  std::istringstream lines(ReadFile(replay));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    long frame = 0;
    std::string kind;
    // The header and comment lines do not start with a number, so reading the frame fails and they
    // are passed over. A line such as "30 up" gives 30; a replay without a release gives -1.
    if (fields >> frame >> kind && kind == "up") return frame;
  }
  return -1;
}

// A run of the goal replay with the sound captured, from a data directory with the two switches set.
platform::PcmSound CaptureGoal(const ck::test::TempDir& dir, const std::string& name, bool soundOn,
                               bool musicOn) {
  const auto data = dir / name;
  {
    // The block closes the store before the child starts, so the switches are written and the two
    // processes do not hold the database open together.
    platform::PreferenceStore store(data / "preferences.sqlite");
    store.SetInt("soundEnabled", soundOn ? 1 : 0);
    store.SetInt("musicEnabled", musicOn ? 1 : 0);
  }
  const auto wav = dir / (name + ".wav");
  const Finished finished = RunCurvekick(dir, {"--headless", "--data-dir", data.string(), "--replay",
                                               kKeptReplay, "--audio-capture", wav.string()});
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  // An exit code of 0 is not enough here: a sound that failed to load would leave a gap in the
  // capture, and the later checks would blame the wrong cause.
  EXPECT_EQ(finished.err.find("stays silent"), std::string::npos)
      << "every sound was found and read: " << finished.err;
  std::string error;
  auto sound = platform::WavFile::Read(wav, error);
  EXPECT_TRUE(sound) << error;
  // On a failed read the expectation above has already marked the test as failed. The empty sound
  // lets the caller continue without reading an absent value.
  return sound ? *sound : platform::PcmSound{};
}

// Returns the first cue with this label. The optional keeps a cue at frame 0 apart from a label
// that does not occur.
std::optional<long> CueOf(const platform::PcmSound& sound, const std::string& label) {
  for (const auto& cue : sound.cues) {
    if (cue.label == label) return cue.frame;
  }
  return std::nullopt;
}

// Root mean square of the samples in [from, from + count), a measure of loudness: samples 3 and 4
// give sqrt(25 / 2), about 3.5. The range is clipped to the sound, so from -2 with count 5 reads
// indices 0 to 2, and an empty range gives 0 instead of dividing by zero.
double Rms(const platform::PcmSound& sound, long from, long count) {
  double sum = 0.0;
  long n = 0;
  for (long i = std::max(0L, from); i < from + count && i < static_cast<long>(sound.samples.size());
       ++i, ++n) {
    sum += double(sound.samples[static_cast<size_t>(i)]) * sound.samples[static_cast<size_t>(i)];
  }
  return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace sound

// A goal replayed headless with its sound captured (the music off, so every sound is an effect):
// the capture is as long as the run, silent up to a kick that starts within 50 ms of the shot's
// first frame, and the crowd cheers after the goal, long and loud.
TEST(CurvekickProcess, AGoalsCaptureHasTheKickAtTheShotAndACheerAfterIt) {
  ck::test::TempDir dir;
  const platform::PcmSound sound = sound::CaptureGoal(dir, "goal", true, false);
  ASSERT_EQ(sound.sampleRate, 44100);
  // One frame of 1/60 s holds 44100 / 60 = 735 samples, so the whole capture must have 400 * 735 =
  // 294000, neither cut short nor padded.
  EXPECT_EQ(sound.Frames(), 400 * 735) << "400 frames of 1/60 s";

  long onset = -1;
  for (size_t i = 0; i < sound.samples.size() && onset < 0; ++i) {
    // The first sample clearly above quiet noise, on a 16-bit scale that ends at 32767. The loop
    // stops at the first hit, because its condition requires onset to be still negative.
    if (std::abs(sound.samples[i]) > 1000) onset = static_cast<long>(i);
  }
  ASSERT_GE(onset, 0) << "the capture is silent";
  const long release = sound::ReleaseFrame(kKeptReplay);
  ASSERT_GT(release, 0);
  // Frames count from 1, so a release in frame 30 begins after 29 full frames, at 29 / 60 = 0.483
  // s.
  const double shotStart = (release - 1) * sound::kFrameSeconds;  // when the release frame begins
  EXPECT_NEAR(onset / 44100.0, shotStart, 0.05) << "the first sound heard is the kick, with the shot";
  const auto kick = sound::CueOf(sound, "kick");
  ASSERT_TRUE(kick);
  // 44 samples are about 1 ms at 44100 Hz, so the cue mark is held to a much tighter limit than
  // the 50 ms allowed between shot and sound.
  EXPECT_NEAR(*kick, onset, 44) << "the kick's mark is where it is heard";

  const auto cheer = sound::CueOf(sound, "cheer");
  ASSERT_TRUE(cheer) << "no cheer";
  EXPECT_GT(*cheer - *kick, 44100 / 2) << "the cheer comes with the goal, after the ball's flight";
  EXPECT_TRUE(sound::CueOf(sound, "net"));
  // Starts 4410 samples, a tenth of a second, after the cue to leave out the beginning of the
  // cheer, then measures one full second.
  const double cheering = sound::Rms(sound, *cheer + 4410, 44100);
  EXPECT_GT(cheering, 3000.0) << "a second of loud crowd after the goal";
  // Exactly zero is a fair demand: the sum of squares vanishes only if each sample before the kick
  // is zero.
  EXPECT_EQ(sound::Rms(sound, 0, *kick), 0.0) << "nothing before the shot";
}

TEST(CurvekickProcess, WithSoundOffTheGoalIsSilentAndOnlyTheMusicCanBeHeard) {
  ck::test::TempDir dir;
  const platform::PcmSound silent = sound::CaptureGoal(dir, "silent", false, false);
  // Checks the length first, because an empty capture would satisfy the all-zero test below
  // without any sound having been recorded.
  ASSERT_EQ(silent.Frames(), 400 * 735);
  EXPECT_TRUE(
      std::all_of(silent.samples.begin(), silent.samples.end(), [](std::int16_t s) { return s == 0; }));
  EXPECT_TRUE(silent.cues.empty());

  const platform::PcmSound music = sound::CaptureGoal(dir, "music", false, true);
  // One cue in total means that the goal, which starts a kick and a cheer when sound is on, added
  // none here. The level check after it shows that the music itself can be heard.
  ASSERT_EQ(music.cues.size(), 1u);
  EXPECT_EQ(music.cues[0].label, "ambience") << "no effect starts with the sound off";
  EXPECT_GT(sound::Rms(music, 0, music.Frames()), 300.0);
}
