// tests/rtl/EventTest.cpp - method closures: identity, calls, reference parameters and results.
#include "rtl/Event.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "rtl/Object.h"

namespace {

// Binds methods of a counting object to events and checks equality, calls, reference parameters
// and the unassigned state. The methods leave visible traces in Clicks, LastSender or their
// reference arguments, or return a value, so a test sees that a call arrived and at which object.
// Events are made by Bind, which is given the event type, or by MakeEvent, which derives it from
// the method.
class TCounter : public TObject {
public:
  int Clicks = 0;
  TObject* LastSender = nullptr;
  void Click(TObject* Sender) {
    ++Clicks;
    LastSender = Sender;
  }
  void OtherClick(TObject*) { Clicks += 100; }
  bool Accept(TObject*, int Value) { return Value > Clicks; }
  void Answer(TObject*, bool& Handled, bool& Retry) {
    Handled = true;
    Retry = false;
  }
  int Peek() const { return Clicks; }
};

// A second base puts TCounter at a non-zero offset, so binding through the derived pointer must
// adjust it to the same object part as binding through a TCounter*.
struct TPadding {
  virtual ~TPadding() = default;
  long long Pad = 0;
};
class TDerived : public TPadding, public TCounter {};

using TAcceptEvent = TEvent<bool(TObject*, int)>;
using TAnswerEvent = TEvent<void(TObject*, bool&, bool&)>;

TEST(Event, DefaultIsUnassignedAndEqualToNull) {
  TNotifyEvent Ev;
  EXPECT_FALSE(Ev.Assigned());
  EXPECT_EQ(Ev, nullptr);
  EXPECT_EQ(Ev, TNotifyEvent());
}

TEST(Event, EqualOnlyWhenObjectAndMethodAreEqual) {
  TCounter A, B;
  const auto AClick = TNotifyEvent::Bind<&TCounter::Click>(&A);
  EXPECT_TRUE(AClick.Assigned());
  EXPECT_EQ(AClick, TNotifyEvent::Bind<&TCounter::Click>(&A));
  EXPECT_EQ(AClick, MakeEvent<&TCounter::Click>(&A));
  EXPECT_NE(AClick, TNotifyEvent::Bind<&TCounter::Click>(&B));       // other object
  EXPECT_NE(AClick, TNotifyEvent::Bind<&TCounter::OtherClick>(&A));  // other method
  EXPECT_NE(AClick, nullptr);
  EXPECT_EQ(AClick.Data(), &A);
}

TEST(Event, BindingThroughADerivedPointerNamesTheSameHandler) {
  TDerived D;
  TCounter* AsBase = &D;
  // Guards the premise: were both addresses equal, the comparison below would prove nothing.
  ASSERT_NE(static_cast<void*>(AsBase), static_cast<void*>(&D));
  EXPECT_EQ(TNotifyEvent::Bind<&TCounter::Click>(&D), TNotifyEvent::Bind<&TCounter::Click>(AsBase));
  // Clicks rises in D itself, so the call reaches the adjusted TCounter part.
  TNotifyEvent::Bind<&TCounter::Click>(&D)(nullptr);
  EXPECT_EQ(D.Clicks, 1);
}

TEST(Event, CallPassesArgumentsAndReturnsTheResult) {
  TCounter C;
  TObject Sender;
  const auto Click = MakeEvent<&TCounter::Click>(&C);
  // The type MakeEvent derives must be TNotifyEvent itself; the const comes from the variable.
  static_assert(std::is_same_v<decltype(Click), const TNotifyEvent>);
  Click(&Sender);
  EXPECT_EQ(C.Clicks, 1);
  EXPECT_EQ(C.LastSender, &Sender);

  const auto Accept = TAcceptEvent::Bind<&TCounter::Accept>(&C);
  // Clicks is 1 after the call above, and Accept asks for more than that: 2 passes, 1 does not.
  EXPECT_TRUE(Accept(nullptr, 2));
  EXPECT_FALSE(Accept(nullptr, 1));

  const auto Peek = MakeEvent<&TCounter::Peek>(&C);
  EXPECT_EQ(Peek(), 1);
}

TEST(Event, ReferenceParametersReachTheCaller) {
  TCounter C;
  // Both start as the opposite of what Answer writes, so a lost reference would show.
  bool Handled = false;
  bool Retry = true;
  TAnswerEvent::Bind<&TCounter::Answer>(&C)(nullptr, Handled, Retry);
  EXPECT_TRUE(Handled);
  EXPECT_FALSE(Retry);
}

TEST(Event, CallingAnUnassignedEventThrows) {
  TNotifyEvent Ev;
  // An empty event does not ignore the call, so code that may hold one has to test Assigned first.
  EXPECT_THROW(Ev(nullptr), std::bad_function_call);
}

TEST(Event, ClearingByAssigningNull) {
  TCounter C;
  TNotifyEvent Ev = MakeEvent<&TCounter::Click>(&C);
  Ev = nullptr;
  EXPECT_FALSE(Ev.Assigned());
}

}  // namespace
