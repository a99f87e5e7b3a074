// A child process for tests: started with posix_spawn, stdout and stderr in files, signalled,
// waited for with a limit, killed when the object goes away.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace ck::test {

// A file that cannot be opened gives an empty string, so polling may start before there is any
// output.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// An exit code of -1 means there was no normal exit, and signal 0 means that no signal ended the
// child.
struct ChildResult {
  int exitCode = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // `arguments` start with the program. Each child writes to files named after `name` in `dir`.
  ChildProcess(const std::filesystem::path& dir, const std::string& name, std::vector<std::string> arguments,
               std::map<std::string, std::string> environment = {})
      : _outPath(dir / (name + ".out")), _errPath(dir / (name + ".err")) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      // Inherited entries whose name the caller overrides are left out, so no name appears twice.
      // For "LANG=C" the part compared is "LANG".
      if (!environment.contains(text.substr(0, text.find('=')))) env.push_back(text);
    }
    for (const auto& [key, value] : environment) env.push_back(key + "=" + value);
    // Both arrays only borrow pointers into arguments and env, so neither may change until the
    // spawn is done. The spawn call needs each to end in a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input sees the end of file at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Truncation means that a second child with the same name and directory wipes the output of
    // the first.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawn returns an error number rather than setting errno, and it does not search PATH,
    // so the program must be given as a path.
    if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(_pid, 0) << "cannot start " << arguments[0];
  }
  ~ChildProcess() {
    // A positive pid means that the child has not been reaped yet. After that the system may give
    // the number to another process, which must not be killed.
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }
  // Two copies would both try to kill and reap the same child.
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return _pid; }
  std::string Out() const { return ReadWholeFile(_outPath); }
  std::string Err() const { return ReadWholeFile(_errPath); }

  // Polls stdout or stderr until `text` shows up; false after `timeout` or when the child ended.
  bool WaitFor(const std::string& text, bool inStderr,
               std::chrono::seconds timeout = std::chrono::seconds(60)) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if ((inStderr ? Err() : Out()).find(text) != std::string::npos) return true;
      // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended. That
      // call also reaps it, so the status has to be kept for Wait.
      if (_pid > 0 && ::waitpid(_pid, &_status, WNOHANG) == _pid) {
        _pid = -_pid;  // ended; remembered for Wait
        // The child may have written the text between the read above and its end, so the output is
        // looked at once more.
        return (inStderr ? Err() : Out()).find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Signal(int signal) {
    // Does nothing once the child has been reaped, for the same reason as in the destructor.
    if (_pid > 0) ::kill(_pid, signal);
  }

  // Waits for the end, at most `timeout` (then kills: the result has signal SIGKILL).
  ChildResult Wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    ChildResult result;
    if (_pid > 0) {
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      // Skipped when WaitFor has already reaped the child; the result then comes from the status
      // it stored.
      while (::waitpid(_pid, &_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          // The test is marked as failed but goes on, so the caller still gets the output written
          // so far.
          ADD_FAILURE() << "child " << _pid << " did not end in time; killed";
          ::kill(_pid, SIGKILL);
          ::waitpid(_pid, &_status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      _pid = -_pid;
    }
    // An ended child either exited or was killed by a signal, so one of the two fields keeps its
    // default.
    if (WIFEXITED(_status)) result.exitCode = WEXITSTATUS(_status);
    if (WIFSIGNALED(_status)) result.signal = WTERMSIG(_status);
    // The destructor and Signal now leave the process alone, and a further Wait goes straight to
    // the stored status.
    _pid = 0;
    result.out = Out();
    result.err = Err();
    return result;
  }

 private:
  std::filesystem::path _outPath;
  std::filesystem::path _errPath;
  // Positive while the child still has to be reaped, negated once WaitFor has seen it end, 0 after
  // Wait, and -1 if it never started.
  pid_t _pid = -1;
  // Raw waitpid status, filled in by WaitFor or Wait, whichever reaps the child.
  int _status = 0;
};

}  // namespace ck::test
