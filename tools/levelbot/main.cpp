// levelbot: plays the shipped levels through the real input path and proves each winnable.
//
//   levelbot [--seed DIR] [--out DIR | --no-replays] [--markdown] [--verbose] [LEVEL...]
//
// See LevelBot.h for how it searches. Exit codes: 0 every sub-level of every level played was won,
// 1 some sub-level was not, 2 a usage error, 3 the game could not start.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log/Log.h"
#include "tools/levelbot/BotGame.h"
#include "tools/levelbot/LevelBot.h"

namespace {

using levelbot::LevelBot;
using levelbot::LevelReport;

constexpr const char* kUsage =
    "Usage: levelbot [options] [LEVEL...]\n"
    "Plays every shipped level (or the LEVELs given, by number or template name) headless through the\n"
    "real input path, proves each sub-level winnable and measures how hard it is: the share of the\n"
    "drags tried on it that score.\n"
    "\n"
    "  --seed DIR     play the drags of DIR/<template>.replay first; measure only the sub-levels where\n"
    "                 they no longer score (the quick check of CI)\n"
    "  --out DIR      write each level's winning run to DIR/<template>.replay (default: replays/levels)\n"
    "  --no-replays   write no replay\n"
    "  --markdown     print the table of levels in Markdown at the end\n"
    "  --content-dir DIR  the game's content (default: as curvekick finds it)\n"
    "  --verbose      show the game's information lines\n"
    "  -h, --help     show this text\n"
    "\n"
    "Exit status: 0 when every sub-level was won, 1 when one was not, 2 on a usage error, 3 when the\n"
    "game cannot start.\n";

// An empty path is a setting of its own here: no seed means that nothing stored is played first
// and the whole grid is measured, and no out means that no replay is written.
struct Arguments {
  std::filesystem::path seed;
  std::filesystem::path content;
  std::filesystem::path out = "replays/levels";
  bool markdown = false;
  bool verbose = false;
  std::vector<std::string> levels;
};

// Returns nothing and fills the error on a bad command line, which main turns into the usage text
// and status 2. Level arguments are only collected as text, because the level list they are
// checked against is read from the booted game.
std::optional<Arguments> Parse(int argc, char** argv, std::string& error) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Takes the word after the option by moving the loop's own index, so the loop does not meet
    // that word again as an argument. At the end of the line there is nothing to take, and the
    // error names the option.
    auto value = [&](const char* option) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        error = std::string("option ") + option + " needs a directory";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (argument == "-h" || argument == "--help") {
      std::cout << kUsage;
      // Leaves the process from inside the parser, so a request for help succeeds whatever follows
      // it on the line.
      std::exit(0);
    } else if (argument == "--seed") {
      auto v = value("--seed");
      if (!v) return std::nullopt;
      arguments.seed = *v;
    } else if (argument == "--out") {
      auto v = value("--out");
      if (!v) return std::nullopt;
      arguments.out = *v;
    } else if (argument == "--content-dir") {
      auto v = value("--content-dir");
      if (!v) return std::nullopt;
      arguments.content = *v;
    } else if (argument == "--no-replays") {
      // Options apply from left to right: an --out after this one turns the replays on again.
      arguments.out.clear();
    } else if (argument == "--markdown") {
      arguments.markdown = true;
    } else if (argument == "--verbose") {
      arguments.verbose = true;
    } else if (!argument.empty() && argument[0] == '-') {
      error = "unknown option " + argument;
      return std::nullopt;
    } else {
      // An empty argument lands here too; Select finds no name for it, reads it as 0 and refuses
      // it.
      arguments.levels.push_back(argument);
    }
  }
  // Checked before anything boots, so a mistyped seed directory ends as a usage error.
  if (!arguments.seed.empty() && !std::filesystem::is_directory(arguments.seed)) {
    error = "the seed directory " + arguments.seed.string() + " does not exist";
    return std::nullopt;
  }
  return arguments;
}

// Level numbers for the arguments (numbers or names of the level list); every level without any.
std::optional<std::vector<int>> Select(const std::vector<std::string>& wanted,
                                       const std::vector<std::string>& names, std::string& error) {
  // Levels count from 1 while the list counts from 0. The result keeps the order and the repeats
  // of the command line: "3 1 3" plays level 3 twice.
  std::vector<int> levels;
  if (wanted.empty()) {
    for (size_t i = 0; i < names.size(); ++i) levels.push_back(static_cast<int>(i) + 1);
    return levels;
  }
  for (const std::string& item : wanted) {
    int level = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == item) level = static_cast<int>(i) + 1;
    }
    // Numbers are tried only where no name matched, so a name made of digits wins. The digits-only
    // test keeps "3x" at 0, where atoi alone would read it as 3.
    if (level == 0 && item.find_first_not_of("0123456789") == std::string::npos)
      level = std::atoi(item.c_str());
    // Main indexes the name list with level - 1 unchecked and relies on this range test.
    if (level < 1 || level > static_cast<int>(names.size())) {
      error = "no shipped level \"" + item + "\" (levels are 1 to " + std::to_string(names.size()) +
              " or their names)";
      return std::nullopt;
    }
    levels.push_back(level);
  }
  return levels;
}

// Multiplying by 100.0 first makes the division a floating-point one: 3 of 400 is 0.75 and prints
// as "1%". A whole of zero gives "0%" instead of a division by zero.
std::string Percent(int part, int whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

// The buffer is copied into the string before the seconds reuse it, and snprintf cuts an overlong
// name to fit. Measured counts take precedence over the seeded remark.
std::string Line(const LevelReport& r) {
  char text[200];
  std::snprintf(text, sizeof text, "level %2d %-13s %d/%zu sub-levels won", r.level, r.name.c_str(), r.Won(),
                r.subLevels.size());
  std::string line = text;
  if (r.Measured()) {
    line += "  scoring " + std::to_string(r.Scored()) + " of " + std::to_string(r.Tried()) + " drags (" +
            Percent(r.Scored(), r.Tried()) + ")";
  } else if (r.seeded) {
    line += "  (the stored drags)";
  }
  std::snprintf(text, sizeof text, "  %.1f s", r.seconds);
  return line + text;
}

void PrintMarkdown(const std::vector<LevelReport>& reports) {
  std::cout << "\n| level | template | sub-levels won | drags that score | by sub-level |\n"
               "|---:|---|---:|---:|---|\n";
  for (const LevelReport& r : reports) {
    std::string per;
    for (const auto& s : r.subLevels) {
      if (!per.empty()) per += ", ";
      // A dash marks a sub-level where no drag was tried alone, to keep it apart from a measured
      // 0%.
      per += s.tried > 0 ? Percent(s.scored, s.tried) : "-";
    }
    std::cout << "| " << r.level << " | " << r.name << " | " << r.Won() << "/" << r.subLevels.size() << " | "
              << (r.Measured() ? Percent(r.Scored(), r.Tried()) : "-") << " | " << per << " |\n";
  }
}

std::filesystem::path MakeWorkDirectory() {
  // mkdtemp overwrites the six X's in place with a unique suffix, so it needs a writable string,
  // which afterwards holds the directory's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "levelbot-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<Arguments> arguments = Parse(argc, argv, error);
  if (!arguments) {
    std::cerr << "levelbot: " << error << "\n" << kUsage;
    return 2;
  }
  platform::Log::SetMinimumChannel(arguments->verbose ? platform::LogChannel::Info
                                                      : platform::LogChannel::Warning);
  // Thousands of runs repeat the same few lines: each is shown once.
  std::set<std::string> shown;
  platform::Log::SetSink([&shown](const platform::LogLine& line) {
    // The insert reports true only for a text not yet in the set. The channel is not part of the
    // key, so the same text on two channels prints once.
    if (shown.insert(line.text).second) {
      std::cerr << "levelbot: the game says (once): " << platform::LogChannelName(line.channel) << " "
                << line.text << "\n";
    }
  });
  // This comes before the working directory is made, so returning here leaves nothing to remove.
  if (!levelbot::BotGame::UseGameContent(arguments->content, error)) {
    std::cerr << "levelbot: " << error << "\n";
    return 3;
  }
  const std::filesystem::path work = MakeWorkDirectory();
  if (work.empty()) {
    std::cerr << "levelbot: cannot create a working directory\n";
    return 3;
  }
  // From here on a failure sets the status instead of returning, so that every outcome reaches the
  // clean-up at the end.
  int status = 0;
  {
    // The inner block ends the game's life before its working directory is deleted.
    levelbot::BotGame game(work);
    // The first boot comes before the level arguments are checked, so a game that cannot start
    // gives 3 even when a level is also wrong.
    if (!game.Boot(1)) {
      std::cerr << "levelbot: the game does not start: " << game.Error() << "\n";
      status = 3;
    } else if (const auto levels = Select(arguments->levels, game.Levels(), error); !levels) {
      std::cerr << "levelbot: " << error << "\n";
      status = 2;
    } else {
      const std::vector<std::string> names = game.Levels();
      // The last option is the measuring switch: the whole grid is tried on every sub-level only
      // when no seed was given.
      LevelBot bot(game, {arguments->seed, arguments->out, arguments->seed.empty()});
      const auto began = std::chrono::steady_clock::now();
      std::vector<LevelReport> reports;
      int won = 0, subLevels = 0, tried = 0, notWon = 0;
      std::string firstFailure;
      for (int level : *levels) {
        LevelReport report = bot.Play(level, names[static_cast<size_t>(level) - 1]);
        // Flushed after each level, so that a long run shows its progress even through a pipe.
        std::cout << Line(report) << std::endl;
        if (!report.failure.empty()) {
          const std::string failure =
              "level " + std::to_string(level) + " (" + report.name + ") " + report.failure;
          std::cerr << "levelbot: FAILED " << failure << std::endl;
          if (firstFailure.empty()) firstFailure = failure;
          ++notWon;
        }
        // The totals are read before the report is moved into the list, since the move may leave
        // it empty.
        won += report.Won();
        subLevels += static_cast<int>(report.subLevels.size());
        tried += report.Tried();
        reports.push_back(std::move(report));
      }
      if (arguments->markdown) PrintMarkdown(reports);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      char tail[64];
      // Formatted apart, which leaves the number format of std::cout unchanged.
      std::snprintf(tail, sizeof tail, ", %.1f s", seconds);
      std::cout << "levelbot: " << reports.size() << " levels, " << won << " of " << subLevels
                << " sub-levels won, " << tried << " drags measured" << tail;
      if (notWon > 0) std::cout << "; NOT WON: " << notWon << " level(s), first " << firstFailure;
      std::cout << std::endl;
      // The status follows the levels that reported a failure, not the sub-level totals; one such
      // level is enough for 1.
      status = notWon > 0 ? 1 : 0;
    }
  }
  // The sink holds a reference to the local set of shown lines, so it must be gone before main
  // returns. It stays until the game is destroyed, so lines logged during that are still handled.
  platform::Log::SetSink({});
  std::error_code ignored;
  // With the error code this overload reports a failed removal without throwing, and the status of
  // the run stands.
  std::filesystem::remove_all(work, ignored);
  return status;
}
