// tests/app/CliRun.cpp - running a subcommand into temporary files.
#include "tests/app/CliRun.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/cli/Commands.h"

std::string ReadAll(std::FILE* File) {
  // The stream was just written to; C requires a reposition before reading it, and this one also
  // goes back to the start.
  std::rewind(File);
  std::string Text;
  char Buffer[4096];
  std::size_t Read = 0;
  while ((Read = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Text.append(Buffer, Read);
  return Text;
}

TCliRun RunCli(std::vector<std::string_view> Args) {
  const TParsedCommandLine Parsed = ParseCommandLine(Args);
  EXPECT_EQ(Parsed.Error, "");
  TCliRun Result;
  // EXPECT_EQ does not end the function, so without a subcommand the caller gets exit code -1 and
  // empty texts.
  if (!Parsed.Options.Subcommand) return Result;
  std::FILE* Out = std::tmpfile();
  std::FILE* Notes = std::tmpfile();
  Result.ExitCode = RunCliCommand(*Parsed.Options.Subcommand, Out, Notes);
  // Both must be read before fclose, which deletes a tmpfile.
  Result.Out = ReadAll(Out);
  Result.Notes = ReadAll(Notes);
  std::fclose(Out);
  std::fclose(Notes);
  return Result;
}
