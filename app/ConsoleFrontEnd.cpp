// app/ConsoleFrontEnd.cpp - the four steps, the loop and the end of a console session.
#include "app/ConsoleFrontEnd.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "app/ConsoleInterrupt.h"
#include "app/Main.h"
#include "app/cli/TextFormat.h"
#include "rtl/MainThread.h"
#include "rtl/Thread.h"
#include "rtl/Utf16.h"
#include "ui/Application.h"
#include "ui/console/StreamBackend.h"

namespace {

// As the user presses it, with exceptions going to the window's exception hook.
void Press(TButton& Button) {
  ui::Guarded(&Button, [&Button] { Button.Click(); });
}

void Note(std::FILE* Notes, const std::string& Text) {
  std::fputs(("marvik-hid-tester: " + Text + "\n").c_str(), Notes);
  std::fflush(Notes);
}

}  // namespace

int RunConsole(const TConsoleOptions& Options, std::FILE* Out, std::FILE* Notes) {
  TConsoleInterrupt Interrupt;
  TFrmMain* Form = nullptr;
  // The log's lines as they come, and each report the data handler shows: its text, then its bytes.
  // Not the label's caption changes: two reports in a row may show the same text.
  // A device's bytes and strings reach a terminal here: what a terminal would obey (control bytes,
  // escape sequences) is shown escaped, as the subcommands show it. The log keeps its own tabs and the
  // backslashes of device paths; the window's memo and label keep the text as it is.
  ui::console::TStreamBackend Backend(
      Out, {}, [](const std::string& Line) { return TerminalText(Line, TTerminalStyle::LogLine); });

  std::string Opening = Options.Simulated ? "console session on the simulated HID bus" : "console session on this machine's HID devices";
  Opening += Options.Seconds ? ", for " + std::to_string(*Options.Seconds) + " s (Ctrl-C ends it sooner)" : ", until Ctrl-C";
  Note(Notes, Opening);

  bool WasInterrupted = false;
  {
    TApplication App(Backend);
    App.Initialize();
    App.CreateForm(Form);
    FrmMain = Form;
    if (Options.CheckOutWatched) Form->SetCheckOutWatched(Options.CheckOutWatched);
    Form->SetOnReportShown([&Backend](const std::u16string& Caption, const std::string& Shown) {
      const std::span<const uint8_t> Bytes(reinterpret_cast<const uint8_t*>(Shown.data()), Shown.size());
      Backend.WriteLine("Buffer: " + TerminalText(Utf16ToUtf8(Caption)) +
                        "\nBuffer (hex): " + HexBytes(Bytes));
    });
    Form->Show();
    for (TButton* Step : {Form->BtnCreate, Form->BtnOnDeviceChange, Form->BtnEnumerate, Form->BtnReadBuffer}) {
      Press(*Step);
      App.ProcessMessages();
    }

    // The end comes from another thread as a synchronized "Close", which frees the controller.
    std::atomic<bool> LoopEnded{false};
    std::atomic<bool> WatcherDone{false};
    std::thread Watcher([&] {
      WasInterrupted = Interrupt.Wait(Options.Seconds);
      if (!LoopEnded) TThread::Synchronize(nullptr, [Form] { Press(*Form->BtnClose); });
      WatcherDone = true;
    });
    App.Run();
    LoopEnded = true;
    Interrupt.Cancel();
    // The watcher may be waiting in Synchronize: serve it until it is done.
    while (!WatcherDone) CheckSynchronize(10);
    Watcher.join();
  }
  Note(Notes, WasInterrupted ? "interrupted, session ended" : "session ended");
  return 0;
}
