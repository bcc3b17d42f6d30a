// app/cli/Commands.h - the subcommands, each on a session of its own.
//
// Out receives the subcommand's results (what scripts read); Notes its progress and notices. Each
// returns the program's exit code or throws ECliError.
#pragma once

#include <cstdio>

#include "app/cli/CliCommand.h"

class TCliSession;

int RunList(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes);
int RunDescriptor(TCliSession& Session, const TCliCommand& Command, std::FILE* Out);
// descriptor --file FILE: no session, no device. 0 when every descriptor decodes and parses, 1 when
// one has a fault (shown after everything that decodes).
int RunDescriptorFile(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes);
int RunRead(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes);
int RunReportCommand(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes);
int RunRecord(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes);

// The entry for every subcommand: makes the session and runs the subcommand on it; errors go to
// Notes as "marvik-hid-tester: ..." with their exit code.
int RunCliCommand(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes);
