// tests/app/CliRun.h - a subcommand run in this process, as the program runs it, with what it wrote.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct TCliRun {
  int ExitCode = -1;
  std::string Out;    // standard output
  std::string Notes;  // standard error
};

// Args start with the subcommand's name; arguments the command line refuses fail the test.
TCliRun RunCli(std::vector<std::string_view> Args);

// Everything written to File, from its start.
std::string ReadAll(std::FILE* File);
