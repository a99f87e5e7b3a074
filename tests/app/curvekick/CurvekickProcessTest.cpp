// Runs the real curvekick executable as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace {

struct Finished {
  int exitCode = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class Child {
 public:
  Child(const ck::test::TempDir& dir, std::vector<std::string> arguments,
        std::map<std::string, std::string> environment = {})
      : _outPath(dir / "stdout.txt"), _errPath(dir / "stderr.txt") {
    arguments.insert(arguments.begin(), CK_CURVEKICK_BINARY);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (!environment.contains(text.substr(0, text.find('=')))) env.push_back(text);
    }
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);

    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(_pid, 0) << "cannot start " << argv[0];
  }
  ~Child() {
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }

  // Polls the child's stderr until `text` shows up (or the child ends).
  bool WaitForStderr(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadFile(_errPath).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Signal(int signal) { ::kill(_pid, signal); }

  Finished Wait() {
    Finished result;
    int status = 0;
    if (_pid > 0 && ::waitpid(_pid, &status, 0) == _pid) {
      if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    _pid = -1;
    result.out = ReadFile(_outPath);
    result.err = ReadFile(_errPath);
    return result;
  }

 private:
  std::filesystem::path _outPath;
  std::filesystem::path _errPath;
  pid_t _pid = -1;
};

Finished RunCurvekick(const ck::test::TempDir& dir, std::vector<std::string> arguments,
                      std::map<std::string, std::string> environment = {}) {
  Child child(dir, std::move(arguments), std::move(environment));
  return child.Wait();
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
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(CurvekickProcess, DefaultDataDirectoryFollowsXdgDataHome) {
  ck::test::TempDir dir;
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--frames=1"},
                   {{"XDG_DATA_HOME", (dir / "xdg").string()}, {"HOME", dir.Path().string()}});
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "xdg" / "curvekick" / "preferences.sqlite")) << finished.err;
}

TEST(CurvekickProcess, UnusableDataDirectoryIsAStartupFailure) {
  ck::test::TempDir dir;
  const auto file = dir.Write("plain-file", "x");
  const Finished finished =
      RunCurvekick(dir, {"--headless", "--frames", "1", "--data-dir", (file / "sub").string()});
  EXPECT_EQ(finished.exitCode, 1);
  EXPECT_NE(finished.err.find("cannot create the data directory"), std::string::npos) << finished.err;
}

TEST(CurvekickProcess, TerminationSignalsEndTheRunCleanly) {
  for (int signal : {SIGTERM, SIGINT}) {
    ck::test::TempDir dir;
    Child child(dir, {"--headless", "--data-dir", (dir / "data").string()});
    ASSERT_TRUE(child.WaitForStderr("is running"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let some frames run
    child.Signal(signal);
    const Finished finished = child.Wait();
    EXPECT_EQ(finished.signal, 0) << "the signal must not kill the process";
    EXPECT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_NE(finished.err.find("stopped after"), std::string::npos) << finished.err;
  }
}
