#pragma once
// Runs the built program as a user would from a shell, its output caught in files, for the tests
// that check what it prints and the codes it exits with.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Starts the program with these arguments in the background, its output thrown away; the pid,
// or -1. The caller waits for it.
inline pid_t StartProgram(std::vector<std::string> words) {
  words.insert(words.begin(), RUNWAY_BINARY);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (::posix_spawn(&pid, RUNWAY_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace runway::app::testing
