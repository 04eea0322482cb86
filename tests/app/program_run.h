#pragma once
// Runs the built program as a user would from a shell, its output caught in files, for the tests
// that check what it prints and the codes it exits with.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/test_dir.h"

namespace runway::app::testing {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `args` go to the shell as they are (quote paths); a run that hangs is stopped after 120 s.
inline Outcome RunProgram(const TestDir& dir, const std::string& args) {
  const auto out = dir.Path() / "out.txt";
  const auto err = dir.Path() / "err.txt";
  const std::string command = std::string("timeout 120 '") + RUNWAY_BINARY + "' " + args + " >'" +
                              out.string() + "' 2>'" + err.string() + "' </dev/null";
  Outcome outcome;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

}  // namespace runway::app::testing
