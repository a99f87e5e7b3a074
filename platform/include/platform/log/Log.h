// The platform log: the channels every layer writes diagnostics to.
//
// Lines go to stderr as "<time> <LEVEL> <text>". A test can install a capturing sink to read what
// was written; while one is installed, lines still reach stderr only when echo is asked for.
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogChannel { Info, Warning, Error, Exception };

const char* LogChannelName(LogChannel channel);

struct LogLine {
  LogChannel channel;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // The exception channel takes an exception object; nothing is thrown.
  static void Exception(const std::exception& error);

  static void Write(LogChannel channel, std::string_view text);

  // Lines of a lower channel than this are dropped (Info < Warning < Error < Exception).
  static void SetMinimumChannel(LogChannel channel);
  static LogChannel MinimumChannel();

  using Sink = std::function<void(const LogLine&)>;
  // Replaces the sink (empty restores stderr). Returns the previous one.
  static Sink SetSink(Sink sink);
};

// Collects every line written while it lives; restores the previous sink when destroyed.
class LogCapture {
 public:
  explicit LogCapture(bool echoToStderr = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts(LogChannel channel) const;
  bool Contains(std::string_view fragment) const;
  bool Contains(LogChannel channel, std::string_view fragment) const;
  size_t Count(LogChannel channel) const;
  void Clear();

 private:
  mutable std::mutex _mutex;
  std::vector<LogLine> _lines;
  Log::Sink _previous;
};

}  // namespace platform
