// app/MarvikHIDTester.cpp - the tester's entry: start-up, the message loop and the end.
//
// The start-up order is the tester's: its units first, then the application object, the main window
// with its own task-bar button, the loop until that window closes, and the units' ends in reverse.
#include <cstdio>
#include <exception>

#include "app/Main.h"
#include "app/QorStrings.h"
#include "ui/Application.h"

int main() {
  int ExitCode = 0;
  InitializeQorStrings();
  try {
    TApplication App;
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(FrmMain);
    Application->Run();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "marvik-hid-tester: %s\n", E.what());
    ExitCode = 1;
  }
  FinalizeQorStrings();
  return ExitCode;
}
