// tests/ui/ApplicationTest.cpp - where exceptions from handlers go.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/ui/TestForm.h"
#include "ui/headless/Headless.h"

namespace {

namespace hl = ui::headless;

// Drives exceptions out of a simulated button click and checks which listener receives them.
// GoogleTest builds a new fixture for each test, so each has its own TApplication and two never
// exist at once.
class ExceptionRouting : public testing::Test {
protected:
  void SetUp() override {
    App.CreateForm(Form);
    Form->Show();
  }

  // Clicks Form->Button with Handler bound; returns what reached standard error meanwhile.
  std::string ClickThrowing(const TNotifyEvent& Handler) {
    Form->Button->SetOnClick(Handler);
    testing::internal::CaptureStderr();
    hl::Click(*Form->Button);
    return testing::internal::GetCapturedStderr();
  }

  TApplication App{hl::Factory()};
  TTestForm* Form = nullptr;
  TRecorder Hook;
};

TEST_F(ExceptionRouting, EveryApplicationEventsHandlerGetsTheExceptionInsteadOfTheDialog) {
  auto* First = new TApplicationEvents(Form);
  auto* Second = new TApplicationEvents(Form);
  TRecorder Other;
  First->SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Hook));
  Second->SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Other));
  // Other is bound twice, here and through Second, so a single entry in it proves that the
  // application's own handler is only a fallback.
  App.SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Other));

  const std::string Shown = ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowException>(&Hook));

  EXPECT_EQ(Hook.Exceptions, std::vector<std::u16string>{u"boom"});
  EXPECT_EQ(Other.Exceptions, std::vector<std::u16string>{u"boom"});  // Second only, not the application's
  EXPECT_EQ(Shown, "");
  // The program carries on: the next click is handled as usual.
  Form->Button->SetOnClick(TNotifyEvent::Bind<&TRecorder::Record>(&Form->Recorder));
  hl::Click(*Form->Button);
  EXPECT_EQ(Form->Recorder.Senders.size(), 1u);

  // The form owns both objects, but they may be deleted early; they must then stop receiving
  // exceptions, so this click reaches the application's handler.
  delete First;
  delete Second;
  ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowException>(&Hook));
  EXPECT_EQ(Hook.Exceptions.size(), 1u);   // First is gone
  EXPECT_EQ(Other.Exceptions.size(), 2u);  // now the application's own handler
}

TEST_F(ExceptionRouting, AnAbortIsDroppedSilently) {
  auto* Events = new TApplicationEvents(Form);
  Events->SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Hook));
  EXPECT_EQ(ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowAbort>(&Hook)), "");
  // The second click runs without a listener, because an abort must stay silent on the standard
  // error route as well.
  delete Events;
  EXPECT_EQ(ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowAbort>(&Hook)), "");
  EXPECT_TRUE(Hook.Exceptions.empty());
}

// Handlers take a const Exception&, so anything else thrown has to be converted first. A standard
// exception keeps its text, and a value without a message gets a fixed one.
TEST_F(ExceptionRouting, ExceptionsOfOtherFamiliesArriveAsExceptions) {
  auto* Events = new TApplicationEvents(Form);
  Events->SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Hook));
  ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowStd>(&Hook));
  ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowInt>(&Hook));
  EXPECT_EQ(Hook.Exceptions, (std::vector<std::u16string>{u"standard failure", u"Unknown exception"}));
}

TEST_F(ExceptionRouting, WithoutAHandlerTheHeadlessApplicationWritesToStandardError) {
  EXPECT_EQ(ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowException>(&Hook)), "boom\n");
}

// The failure inside the handler takes the place of the original exception: only its text is
// written, and boom does not appear. It also isn't handed back to the same handler, which would
// just fail again.
TEST_F(ExceptionRouting, AFailingHandlerIsReportedByTheApplication) {
  struct TFailingHook : TObject {
    void Fail(TObject*, const Exception&) { throw Exception(u"the handler failed"); }
  } Failing;
  App.SetOnException(TExceptionEvent::Bind<&TFailingHook::Fail>(&Failing));
  EXPECT_EQ(ClickThrowing(TNotifyEvent::Bind<&TRecorder::ThrowException>(&Hook)), "the handler failed\n");
}

TEST(ExceptionRoutingWithoutApplication, GoesToStandardError) {
  testing::internal::CaptureStderr();
  // With no TApplication alive, Guarded itself must catch what the call throws and write the
  // message. The abort adds nothing, so the captured text is one line.
  ui::Guarded(nullptr, [] { throw Exception(u"nobody listens"); });
  ui::Guarded(nullptr, [] { Abort(); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "nobody listens\n");
}

TEST(ApplicationObject, IsOneAtATime) {
  TApplication App{hl::Factory()};
  EXPECT_EQ(Application, &App);
  // The failing constructor must neither take over nor clear the global Application pointer, which
  // is why it is compared with the first object again afterwards.
  EXPECT_THROW({ TApplication Second{hl::Factory()}; }, Exception);
  EXPECT_EQ(Application, &App);
}

}  // namespace
