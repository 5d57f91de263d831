// The console dialogue end to end: the built program, answers on standard input, in a fresh
// directory that holds an older, longer snapshot file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "support/dialogue.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

const std::string program = CLOUDCOLLAPSE_EXE;

// What a directory holds before the program runs: a file of another run, longer than any file
// these cases make, which a run must replace entirely and a failed dialogue must leave alone.
const std::string older = [] {
  std::string s;
  for (int i = 0; i < 1000; ++i)
    s += "  99.000   0.010     1.000   1.000   1.000     1.00   1.00   1.00  0.125000\n";
  return s;
}();

struct session {
  const char* why;
  std::string input;
  int prompts;      // prompts shown before the end
  const char* err;  // first line of the input report, or nullptr for a normal end
  runparams values; // what a normal end has read: the file is that run's
};

TEST(Console, Dialogues) {
  const runparams base{1.0, -1.0, 0.1, 12345}; // one snapshot: cheap to run and to check
  const session cases[] = {
      {"one value per line", "1\n-1\n0.1\n12345\n", 4, nullptr, base},
      {"the rest of each line is discarded", "1 6 0.1 12345\n-1,7\n0.1abc 9\n12345 1\n", 4, nullptr,
       base},
      {"blanks, tabs, empty lines and CR LF line breaks",
       "\n\n \t 1\r\n\r\n\t-1\r\n  0.1\n12345\r\n", 4, nullptr, base},
      {"a value beyond the first buffer of input", std::string(5000, '\n') + "1\n-1\n0.1\n12345\n",
       4, nullptr, base},
      {"repeat prefixes and exponents", "2*1\n-1d0\n1*1e-1\n10*1234500-2\n", 4, nullptr, base},
      {"the seed truncated toward zero", "1\n-1\n0.1\n123459-1\n", 4, nullptr, base},
      {"a negative seed gives the same run",
       "1\n-1\n0.1\n-12345\n",
       4,
       nullptr,
       {1.0, -1.0, 0.1, -12345}},
      {"the last value ends the input", "1\n-1\n0.1\n12345", 4, nullptr, base},
      {"null answers leave zeros", ", 5\n/\n3*\n3*,\n", 4, nullptr, {0.0, 0.0, 0.0, 0}},
      {"a sign or a point alone is zero", "+\n-\n.\n-\n", 4, nullptr, {0.0, -0.0, 0.0, 0}},
      {"a null seed at the end of the input", "1\n-1\n0.1\n3*", 4, nullptr, {1.0, -1.0, 0.1, 0}},
      // Faults of the input: the report, an abort, and the older file untouched.
      {"no input at all", "", 1, "list in: end of file", {}},
      {"only empty lines", "\n  \n\t\n", 1, "list in: end of file", {}},
      {"a letter", "abc\n", 1, "invalid number: incomprehensible list input", {}},
      {"a lone carriage return", "\r1\n", 1, "invalid number: incomprehensible list input", {}},
      {"a star without a count", "*1\n", 1, "invalid number: incomprehensible list input", {}},
      {"a repeat count of zero",
       "0*1\n",
       1,
       "bad repetition count: incomprehensible list input",
       {}},
      {"an exponent letter without digits",
       "1\n6e\n",
       2,
       "exponent field: incomprehensible list input",
       {}},
      {"a sign after the digits without digits",
       "1\n6+ 1\n",
       2,
       "exponent field: incomprehensible list input",
       {}},
      {"a decimal point in the seed",
       "1\n-1\n0.1\n12345.0\n",
       4,
       "invalid integer: read unexpected character",
       {}},
      {"an exponent letter in the seed",
       "1\n-1\n0.1\n1e4\n",
       4,
       "invalid integer: read unexpected character",
       {}},
      {"a letter for the seed",
       "1\n-1\n0.1\nx\n",
       4,
       "invalid number: incomprehensible list input",
       {}},
      {"the end of the input after a whole line", "1\n-1\n", 3, "list in: end of file", {}},
      {"the end of the input within a value's line", "1\n-1", 3, "read start: end of file", {}},
      {"the end of the input after a null answer", "1\n-1\n3*", 4, "read start: end of file", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    process::scratchdir dir;
    scenes::writefile(dir.file("evol.sal"), older);
    const auto r = process::run(program, dir.path(), c.input);
    EXPECT_EQ(r.out, dialogue::console(c.prompts));
    const std::string file = scenes::readfile(dir.file("evol.sal"));
    if (c.err) {
      EXPECT_EQ(r.signal, SIGABRT);
      EXPECT_EQ(r.err, dialogue::inputreport(c.err));
      EXPECT_TRUE(file == older) << "the snapshot file was touched";
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(file == scenes::runfile(c.values)) << "the file is not that of the values";
    }
  }
}

TEST(Console, EachPromptShowsBeforeTheProgramWaits) {
  process::scratchdir dir;
  int answers = -1;
  const pid_t pid = process::startpiped(program, dir.path(), answers);
  const char* const values[] = {"1\n", "-1\n", "0.1\n", "12345\n"};
  for (int k = 1; k <= 4; ++k) {
    // Nothing more is typed until the prompt is on the console.
    EXPECT_TRUE(process::waitfor([&] {
      return process::output(dir.path()) == dialogue::console(k);
    })) << "prompt "
        << k << " is not shown while the program waits";
    const std::string v = values[k - 1];
    ASSERT_EQ(::write(answers, v.data(), v.size()), static_cast<ssize_t>(v.size()));
  }
  ::close(answers);
  const auto r = process::finish(pid, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dialogue::console());
}

} // namespace
} // namespace cloudcollapse
