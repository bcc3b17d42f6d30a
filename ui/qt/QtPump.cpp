// ui/qt/QtPump.cpp - Qt's event loop as the application's message loop.
//
// Qt's loop is the one that waits. Two sources feed the framework's own work into it:
//   - a QSocketNotifier on the wake descriptor of the main thread's winapi message queue: when it
//     turns readable, the pump dispatches a bounded batch of messages (the descriptor stays readable
//     while more wait, so the notifier fires again);
//   - the TThread::Synchronize wake hook, which queues one call to CheckSynchronize into Qt's loop
//     (safe from any thread; still delivered inside nested loops such as a message box).
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "rtl/MainThread.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/qt/QtPeers.h"
#include "winapi/Windows.h"
#include "winapi/user32/QueueWakeFd.h"

namespace ui::qt {

namespace {

constexpr int MessagesPerPass = 64;

// QApplication keeps references to its arguments for its whole life.
int Argc = 1;
char Arg0[] = "marvik-ui";
char* Argv[] = {Arg0, nullptr};

class TQtPump final : public IPump {
public:
  explicit TQtPump(TApplication& App) : FApp(App) {
    if (!QCoreApplication::instance()) FQtApp = std::make_unique<QApplication>(Argc, Argv);
    FReceiver = std::make_unique<QObject>();
    const int QueueFd = winapi::MessageQueueWakeFd();
    if (QueueFd >= 0) {
      FNotifier = std::make_unique<QSocketNotifier>(QueueFd, QSocketNotifier::Read);
      QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FReceiver.get(), [this] { DispatchMessages(); });
    }
    QObject* Receiver = FReceiver.get();
    SetWakeMainThread([Receiver] {
      QMetaObject::invokeMethod(Receiver, [] { RunSynchronized(); }, Qt::QueuedConnection);
    });
  }

  ~TQtPump() override {
    SetWakeMainThread({});
    FNotifier.reset();
    FReceiver.reset();
  }

  TQtPump(const TQtPump&) = delete;
  TQtPump& operator=(const TQtPump&) = delete;

  void Run() override {
    if (FApp.Terminated()) return;
    QApplication::exec();
  }

  void Quit() override { QCoreApplication::exit(0); }

  void ProcessMessages() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RunSynchronized();
    if (!FApp.Terminated()) DispatchMessages();
  }

  void ShowException(const Exception& E) override {
    QWidget* Parent = QApplication::activeWindow();
    const QString Title = FApp.MainForm() ? ToQString(FApp.MainForm()->Caption()) : QString();
    QMessageBox::critical(Parent, Title, ToQString(E.Message()));
  }

private:
  static void RunSynchronized() { Guarded(nullptr, [] { CheckSynchronize(); }); }

  void DispatchMessages() {
    MSG Msg;
    for (int I = 0; I < MessagesPerPass && !FApp.Terminated(); ++I) {
      if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return;
      if (Msg.message == WM_QUIT) {
        FApp.Terminate();
        return;
      }
      TranslateMessage(&Msg);
      Guarded(nullptr, [&Msg] { DispatchMessageW(&Msg); });
    }
  }

  TApplication& FApp;
  std::unique_ptr<QApplication> FQtApp;
  std::unique_ptr<QObject> FReceiver;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace

std::unique_ptr<IPump> CreateQtPump(TApplication& App) { return std::make_unique<TQtPump>(App); }

}  // namespace ui::qt
