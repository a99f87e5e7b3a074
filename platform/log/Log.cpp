/*
 * Filters log lines by channel and hands each one that passes to a single process-wide sink, or to
 * stderr while no sink is set. The four channel methods all end in Log::Write, which builds the
 * LogLine and picks the destination. LogCapture installs itself as the sink, keeps the lines under
 * its own mutex for later queries, and puts the previous sink back when it is destroyed. Captures
 * therefore nest, and must end in the reverse order of their creation.
 */
#include "platform/log/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// The shared state sits in function-local statics, which are built on first use, so code running
// during static initialization can already log.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}

LogChannel& MinimumChannelRef() {
  static LogChannel minimum = LogChannel::Info;
  return minimum;
}

void WriteToStderr(const LogLine& line) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Only the part below one second is kept, since strftime prints whole seconds: 12345678 ms
  // leaves 678.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(stderr, "%s.%03d %-9s %s\n", stamp, static_cast<int>(millis), LogChannelName(line.channel),
               line.text.c_str());
}

}  // namespace

const char* LogChannelName(LogChannel channel) {
  switch (channel) {
    case LogChannel::Info:
      return "INFO";
    case LogChannel::Warning:
      return "WARNING";
    case LogChannel::Error:
      return "ERROR";
    case LogChannel::Exception:
      return "EXCEPTION";
  }
  return "?";
}

void Log::Info(std::string_view text) {
  Write(LogChannel::Info, text);
}
void Log::Warning(std::string_view text) {
  Write(LogChannel::Warning, text);
}
void Log::Error(std::string_view text) {
  Write(LogChannel::Error, text);
}
void Log::Exception(const std::exception& error) {
  Write(LogChannel::Exception, error.what());
}

void Log::Write(LogChannel channel, std::string_view text) {
  // The channels are compared by their enum values, so the order of declaration in LogChannel
  // decides what a minimum lets through.
  if (static_cast<int>(channel) < static_cast<int>(MinimumChannelRef())) return;
  LogLine line{channel, std::string(text)};
  // The sink is copied under the lock and called after its release. A sink may thus log or call
  // SetSink itself; with the lock held, that would deadlock on the non-recursive mutex.
  Sink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  if (sink) {
    sink(line);
  } else {
    WriteToStderr(line);
  }
}

void Log::SetMinimumChannel(LogChannel channel) {
  MinimumChannelRef() = channel;
}
LogChannel Log::MinimumChannel() {
  return MinimumChannelRef();
}

// The old sink goes back to the caller, who can restore it later; an empty one brings back stderr
// output.
Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

LogCapture::LogCapture(bool echoToStderr) {
  // The sink holds a pointer to this object, so the capture must stay at its address while
  // installed. Write calls sinks without SinkMutex, hence the separate lock around _lines.
  _previous = Log::SetSink([this, echoToStderr](const LogLine& line) {
    {
      std::lock_guard lock(_mutex);
      _lines.push_back(line);
    }
    if (echoToStderr) WriteToStderr(line);
  });
}

LogCapture::~LogCapture() {
  Log::SetSink(std::move(_previous));
}

// Returns a copy, so the caller can walk the lines while other threads go on logging.
std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(_mutex);
  return _lines;
}

std::vector<std::string> LogCapture::Texts(LogChannel channel) const {
  std::lock_guard lock(_mutex);
  std::vector<std::string> texts;
  for (const auto& line : _lines)
    if (line.channel == channel) texts.push_back(line.text);
  return texts;
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(_mutex);
  for (const auto& line : _lines)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Channel and fragment must match on the same line.
bool LogCapture::Contains(LogChannel channel, std::string_view fragment) const {
  std::lock_guard lock(_mutex);
  for (const auto& line : _lines)
    if (line.channel == channel && line.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogChannel channel) const {
  std::lock_guard lock(_mutex);
  size_t n = 0;
  for (const auto& line : _lines)
    if (line.channel == channel) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(_mutex);
  _lines.clear();
}

}  // namespace platform
