#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tallypay {
namespace {

using Verb = CommandLine::Verb;

TEST(CommandLine, OptionsAnywhereTheDoorsParametersAsTheyStand) {
  const struct {
    std::vector<std::string> arguments;
    Verb verb;
    std::optional<std::string> doorDirectory;
    std::optional<std::string> dropDirectory;
    std::vector<std::string> parameters;
  } cases[] = {
      {{"door.cfg"}, Verb::call, std::nullopt, std::nullopt, {"door.cfg"}},
      {{"door.cfg", "/L"}, Verb::call, std::nullopt, std::nullopt, {"door.cfg", "/L"}},
      // After CONFIG a single dash is the interrupt-line parameter (whose -1 the door refuses).
      {{"door.cfg", "-1"}, Verb::call, std::nullopt, std::nullopt, {"door.cfg", "-1"}},
      // ENiGMA's args, WWIV's and Synchronet's command lines put the placeholders where they like.
      {{"--door-dir", "/bbs/doors/tallypay", "--drop-dir", "/bbs/temp/1", "door.cfg"},
       Verb::call,
       "/bbs/doors/tallypay",
       "/bbs/temp/1",
       {"door.cfg"}},
      {{"door.cfg", "--drop-dir=/sbbs/node2/"},
       Verb::call,
       std::nullopt,
       "/sbbs/node2/",
       {"door.cfg"}},
      {{"--check", "--door-dir=/bbs/doors/tallypay", "door.cfg"},
       Verb::check,
       "/bbs/doors/tallypay",
       std::nullopt,
       {"door.cfg"}},
      {{"door.cfg", "--check"}, Verb::check, std::nullopt, std::nullopt, {"door.cfg"}},
      {{"--help", "--bogus"}, Verb::help, std::nullopt, std::nullopt, {}},
      {{"--version"}, Verb::version, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Result<CommandLine> line = ParseCommandLine(c.arguments);
    ASSERT_TRUE(line) << line.Error();
    EXPECT_EQ(line->verb, c.verb);
    EXPECT_EQ(line->doorDirectory, c.doorDirectory);
    EXPECT_EQ(line->dropDirectory, c.dropDirectory);
    EXPECT_EQ(line->parameters, c.parameters);
  }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "no configuration file"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"door.cfg", "--bogus"}, "unknown option --bogus"},
      {{"-x", "door.cfg"}, "unknown option -x"},
      {{"--door-dir"}, "--door-dir needs a directory"},
      {{"--drop-dir=", "door.cfg"}, "--drop-dir needs a directory"},
      {{"--drop-dir", "/a", "--drop-dir", "/b", "door.cfg"}, "--drop-dir is given twice"},
      {{"--door-dir", "/bbs"}, "no configuration file"},
      {{"--check"}, "--check takes one configuration file"},
      {{"--check", "door.cfg", "/L"}, "--check takes one configuration file"},
      {{"--version=2"}, "--version takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Result<CommandLine> line = ParseCommandLine(c.arguments);
    ASSERT_FALSE(line);
    EXPECT_EQ(line.Error(), c.message);
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndTheExitStatus) {
  const std::string help = UsageText();
  for (const char* word : {"--check", "--door-dir DIR", "--drop-dir DIR", "--version", "--help",
                           "--make-screens", "{dropFileDir}", "%N", "%I", "%P",
                           "2 a usage error"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace tallypay
