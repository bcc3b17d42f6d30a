// tests/hid/LendingTest.cpp - enumeration, check-out, check-in and counting on the simulated bus, and
// the counter invariant under a random sequence of scans, check-outs and check-ins.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

// Starts from the watched device and replaces IDs and names. Left at their defaults, both names
// are empty rather than those of the watched device.
sim::DeviceSpec Device(uint16_t Vid, uint16_t Pid, std::u16string Product = u"",
                       std::u16string Vendor = u"") {
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.VendorID = Vid;
  Spec.ProductID = Pid;
  Spec.Product = std::move(Product);
  Spec.Manufacturer = std::move(Vendor);
  return Spec;
}

// Handlers of the enumeration, recording what they were shown.
struct TShown {
  std::vector<int32_t> Indices;
  std::vector<std::u16string> Products;
  int32_t StopAt = -1;  // answer false for this call (0 = first)
  bool ReadStrings = false;
  bool Show(THidDevice* Dev, int32_t Idx) {
    Indices.push_back(Idx);
    if (ReadStrings) Products.push_back(Dev->ProductName());
    // The index is recorded first, so size minus one is the number of the current call. With
    // StopAt 1 the second call finds 2 - 1 == 1 and answers false; with -1 no call ever matches.
    return static_cast<int32_t>(Indices.size()) - 1 != StopAt;
  }
  // Does nothing with the data; a test binds it only because having a data handler is what makes a
  // lent device run its read thread.
  void Data(THidDevice*, uint8_t, const void*, uint16_t) {}
};

// Opens the device before deciding, so that a refused device and a taken one both have an open
// handle whose fate can be checked.
bool OpenAndSelectPid2(THidDevice* Dev) {
  Dev->OpenFile();
  return Dev->Attributes().ProductID == 2;
}
// A plain function has no object to count in, hence the global. Tests set it to zero before each
// use, since it outlives a single test.
int CallbackCalls = 0;
bool CountCalls(THidDevice*) {
  ++CallbackCalls;
  return true;
}

class Lending : public HidSimTest {
protected:
  // Plugging and unplugging change only the simulated bus; the controller's list and counters
  // follow when this runs.
  void Scan() { Ctl->DeviceChange(); }
  THidDevice* Entry(std::size_t I) const { return List().at(I); }
  // Every entry must fall under exactly one counter, so the sum equals the list size.
  void ExpectCountersAddUp() const {
    EXPECT_EQ(Ctl->NumCheckedInDevices() + Ctl->NumCheckedOutDevices() + Ctl->NumUnpluggedDevices(),
              static_cast<int32_t>(List().size()));
  }
  TShown Shown;
};

TEST_F(Lending, EnumerateShowsThePluggedInDevicesWithTheirListPositions) {
  EXPECT_EQ(Ctl->Enumerate(), 0) << "empty list";
  const sim::DeviceId First = Bus().Plug(Device(1, 1));
  Bus().Plug(Device(1, 2));
  Bus().Plug(Device(1, 3));
  Scan();
  EXPECT_EQ(Ctl->Enumerate(), 1) << "without a handler: 1 when any device is plugged in";

  // From here on the result is the number of devices shown, no longer just 0 or 1.
  Ctl->SetOnEnumerate(THidEnumerateEvent::Bind<&TShown::Show>(&Shown));
  Shown.StopAt = 1;
  EXPECT_EQ(Ctl->Enumerate(), 2) << "the device that answered false counts";
  EXPECT_EQ(Shown.Indices, (std::vector<int32_t>{0, 1}));

  // A vanished, still lent entry at position 0 is passed over; the positions still count it.
  THidDevice* Lent = nullptr;
  // Lending comes before unplugging because a vanished entry stays in the list only while somebody
  // holds it.
  ASSERT_TRUE(Ctl->CheckOutByIndex(Lent, 0));
  Bus().Unplug(First);
  Scan();
  // Assigning a fresh value clears the records and StopAt but keeps the address, so the handler
  // bound above stays valid.
  Shown = {};
  Shown.ReadStrings = true;
  EXPECT_EQ(Ctl->Enumerate(), 2);
  EXPECT_EQ(Shown.Indices, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Bus().Counters(Bus().Devices()[0]).OpenHandles, 0u)
      << "what the handler opened on a device not checked out is closed";
  Ctl->CheckIn(Lent);
}

TEST_F(Lending, CheckOutByIDTakesTheFirstFreeMatchAndTheWildcardIsForProductsOnly) {
  Bus().Plug(Device(1240, 7));
  Bus().Plug(Device(1240, 65042));
  Bus().Plug(Device(1240, 65042));
  Scan();
  THidDevice* A = nullptr;
  THidDevice* B = nullptr;
  // Starts out non-null so that the failed search below can be seen to clear it.
  THidDevice* C = Entry(0);
  ASSERT_TRUE(Ctl->CheckOutByID(A, 1240, 65042));
  EXPECT_EQ(A, Entry(1));
  ASSERT_TRUE(Ctl->CheckOutByID(B, 1240, 65042));
  EXPECT_EQ(B, Entry(2));
  EXPECT_FALSE(Ctl->CheckOutByID(C, 1240, 65042));
  EXPECT_EQ(C, nullptr) << "set to none first";
  EXPECT_FALSE(Ctl->CheckOutByID(C, -1, -1)) << "-1 is no vendor wildcard";
  // 1240 + 65536 is 66776, whose low 16 bits are 1240 again. Cutting the argument down to 16 bits
  // would wrongly match the first device.
  EXPECT_FALSE(Ctl->CheckOutByID(C, 1240 + 65536, 7)) << "16-bit IDs against 32-bit arguments";
  ASSERT_TRUE(Ctl->CheckOutByID(C, 1240, -1));
  EXPECT_EQ(C, Entry(0));
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 3);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 0);
  EXPECT_EQ(Ctl->CountByID(1240, -1), 3) << "counts include checked-out devices";
}

TEST_F(Lending, CheckOutByIndexRefusesPositionsOutsideTheListAndLentEntries) {
  Bus().Plug(Device(1, 1));
  Bus().Plug(Device(1, 2));
  Scan();
  THidDevice* Dev = Entry(0);
  // The positions just outside a list of two entries, one on each side.
  for (int32_t Idx : {-1, 2}) {
    EXPECT_FALSE(Ctl->CheckOutByIndex(Dev, Idx)) << Idx;
    EXPECT_EQ(Dev, nullptr);
  }
  ASSERT_TRUE(Ctl->CheckOutByIndex(Dev, 1));
  THidDevice* Again = nullptr;
  EXPECT_FALSE(Ctl->CheckOutByIndex(Again, 1));
  // Takes the first free entry, which is position 0 because position 1 is lent.
  ASSERT_TRUE(Ctl->CheckOut(Again));
  EXPECT_EQ(Again, Entry(0));
  EXPECT_FALSE(Ctl->CheckOut(Again)) << "nothing left";
}

// The name searches do not open devices that are not checked out: a string never read while the
// device was accessible is not found, and is found once an enumeration read it.
TEST_F(Lending, NameSearchesFindOnlyStringsReadWhileTheDeviceWasAccessible) {
  Bus().Plug(Device(1, 1, u"Widget", u"Acme"));
  Bus().Plug(Device(1, 2, u"Gadget", u"Acme"));
  Scan();
  THidDevice* Dev = Entry(0);
  // An empty name is refused outright, although both unread strings count as empty in
  // CountByProductName below.
  EXPECT_FALSE(Ctl->CheckOutByProductName(Dev, u""));
  EXPECT_EQ(Dev, nullptr);
  EXPECT_FALSE(Ctl->CheckOutByProductName(Dev, u"Gadget"));
  EXPECT_FALSE(Ctl->CheckOutByVendorName(Dev, u"Acme"));
  EXPECT_EQ(Ctl->CountByProductName(u""), 2) << "strings never read count as empty";

  Ctl->SetOnEnumerate(THidEnumerateEvent::Bind<&TShown::Show>(&Shown));
  Shown.ReadStrings = true;
  // Enumerating makes each device accessible while its handler runs. The product names read there
  // are kept, which is what lets the later searches find them.
  Ctl->Enumerate();
  EXPECT_EQ(Shown.Products, (std::vector<std::u16string>{u"Widget", u"Gadget"}));
  EXPECT_EQ(Ctl->CountByProductName(u""), 0);
  EXPECT_EQ(Ctl->CountByVendorName(u"Acme"), 0) << "the handler read only the product strings";
  EXPECT_FALSE(Ctl->CheckOutByProductName(Dev, u"gadget")) << "case-sensitive";
  ASSERT_TRUE(Ctl->CheckOutByProductName(Dev, u"Gadget"));
  EXPECT_EQ(Dev, Entry(1));
  // Both devices are made by Acme, but only the lent one can be opened for the query. The free
  // one's vendor was never read, so the count is 1 and not 2.
  EXPECT_EQ(Ctl->CountByVendorName(u"Acme"), 1) << "a lent device is opened to read its string";
  THidDevice* Other = nullptr;
  EXPECT_FALSE(Ctl->CheckOutByVendorName(Other, u"Acme")) << "the lent one cannot be taken";
  EXPECT_EQ(Ctl->CountByProductName(u"Gadget"), 1);
}

TEST_F(Lending, ClassSearchAndCountUseTheDeviceNodesSetupClass) {
  sim::DeviceSpec Keyboard = Device(1, 2);
  // Changes the class property of the device node, which is what the class search compares; the
  // other device keeps HIDClass.
  Keyboard.Properties[SPDRP_CLASS] = sim::PropertyValue::Text(u"Keyboard");
  Bus().Plug(Device(1, 1));
  Bus().Plug(Keyboard);
  Scan();
  THidDevice* Dev = nullptr;
  EXPECT_FALSE(Ctl->CheckOutByClass(Dev, u""));
  EXPECT_EQ(Ctl->CountByClass(u"HIDClass"), 1);
  EXPECT_EQ(Ctl->CountByClass(u"Keyboard"), 1);
  ASSERT_TRUE(Ctl->CheckOutByClass(Dev, u"Keyboard"));
  EXPECT_EQ(Dev, Entry(1));
}

TEST_F(Lending, CallbacksAreAskedOnlyForFreeDevicesAndRefusedOnesAreClosed) {
  const sim::DeviceId One = Bus().Plug(Device(1, 1));
  Bus().Plug(Device(1, 2));
  Bus().Plug(Device(1, 3));
  Scan();
  THidDevice* Dev = nullptr;
  // Entry 0 has product ID 1 and is refused after being opened; entry 1 has ID 2 and is taken.
  ASSERT_TRUE(Ctl->CheckOutByCallback(Dev, &OpenAndSelectPid2));
  EXPECT_EQ(Dev, Entry(1));
  EXPECT_EQ(Bus().Counters(One).OpenHandles, 0u) << "the refused device was opened and closed";
  EXPECT_NE(Dev->HidFileHandle(), INVALID_HANDLE_VALUE) << "the taken one stays open";

  THidDevice* First = nullptr;
  // With entry 1 already lent, lending entry 0 leaves a single free device for the callback to be
  // asked about.
  ASSERT_TRUE(Ctl->CheckOutByIndex(First, 0));
  CallbackCalls = 0;
  THidDevice* Third = nullptr;
  ASSERT_TRUE(Ctl->CheckOutByCallback(Third, &CountCalls));
  EXPECT_EQ(CallbackCalls, 1) << "lent entries are not asked";
  EXPECT_EQ(Third, Entry(2));

  CallbackCalls = 0;
  EXPECT_EQ(Ctl->CountByCallback(&CountCalls), 3) << "the count asks every plugged-in device";
  EXPECT_EQ(CallbackCalls, 3);
}

TEST_F(Lending, CheckInTakesADeviceBackOrFreesItWhenItVanished) {
  THidDevice* None = nullptr;
  Ctl->CheckIn(None);  // nothing happens
  const sim::DeviceId Id = Bus().Plug(Device(1, 1));
  Bus().Plug(Device(1, 2));
  Scan();
  THidDevice* Dev = nullptr;
  ASSERT_TRUE(Ctl->CheckOutByIndex(Dev, 0));
  TShown Receiver;
  // Setting a data handler on a checked-out device starts its read thread, so there is one for the
  // check-in to stop.
  Dev->SetOnData(THidDataEvent::Bind<&TShown::Data>(&Receiver));
  ASSERT_NE(Access::DataThread(*Dev), nullptr);
  // CheckIn sets the caller's pointer to null. The object itself lives on in the list while the
  // device is plugged in, so this second pointer can still inspect it.
  THidDevice* Kept = Dev;
  Ctl->CheckIn(Dev);
  EXPECT_EQ(Dev, nullptr);
  EXPECT_EQ(Access::DataThread(*Kept), nullptr) << "its read thread stopped";
  EXPECT_FALSE(Kept->IsCheckedOut());
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 2);

  // Checked out again, its read thread starts with the check-out, as it still has its handler.
  ASSERT_TRUE(Ctl->CheckOutByIndex(Dev, 0));
  EXPECT_NE(Access::DataThread(*Dev), nullptr);

  // Unplugged while lent: the scan keeps the entry and moves it to the unplugged counter until it
  // is given back.
  Bus().Unplug(Id);
  Scan();
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 1);
  EXPECT_EQ(Ctl->CountByID(1, -1), 1) << "vanished entries are never counted";
  // This time the object is freed, so Kept, which points to the same one, must not be used from
  // here on.
  Ctl->CheckIn(Dev);
  EXPECT_EQ(Dev, nullptr);
  EXPECT_EQ(List().size(), 1u);
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 0);
  ExpectCountersAddUp();
}

// A property of every sequence: the three counters add up to the entries and each counts what it
// says, whatever is plugged, unplugged, scanned, lent, given back or freed.
TEST_F(Lending, TheCountersAlwaysAddUpToTheEntries) {
  // A fixed seed with plain remainders repeats the same sequence on every run, so a step number in
  // a failure message can be reproduced.
  std::mt19937 Random(20261215);
  std::vector<sim::DeviceId> Plugged;
  std::vector<THidDevice*> Lent;
  for (int Step = 0; Step < 600; ++Step) {
    switch (Random() % 6) {
      case 0:
        // Only four product IDs, 0 to 3, so that duplicates are common and searches often have
        // several candidates.
        Plugged.push_back(Bus().Plug(Device(1, static_cast<uint16_t>(Random() % 4))));
        break;
      case 1:
        if (!Plugged.empty()) {
          const std::size_t I = Random() % Plugged.size();
          // The device may be lent at this point, and the controller learns of the loss only at a
          // later scan, so steps in between run on an outdated list.
          Bus().Unplug(Plugged[I]);
          Plugged.erase(Plugged.begin() + static_cast<std::ptrdiff_t>(I));
        }
        break;
      case 2:
        Scan();
        break;
      case 3: {
        THidDevice* Dev = nullptr;
        // The remainder minus one runs from -1 to 3: the product wildcard and each ID that can be
        // plugged. A search without a match is a valid step and lends nothing.
        if (Ctl->CheckOutByID(Dev, 1, static_cast<int32_t>(Random() % 5) - 1)) Lent.push_back(Dev);
        break;
      }
      case 4:
      case 5:
        if (!Lent.empty()) {
          const std::size_t I = Random() % Lent.size();
          THidDevice* Dev = Lent[I];
          // Removed from Lent before it is given back, as the object may be gone afterwards and a
          // later step must not pick it again.
          Lent.erase(Lent.begin() + static_cast<std::ptrdiff_t>(I));
          // Odd steps use CheckIn and even steps delete the object, so both ways of returning a
          // device get mixed into the sequence.
          if (Step % 2)
            Ctl->CheckIn(Dev);
          else
            delete Dev;  // given back by freeing: a fresh object takes its place while plugged in
        }
        break;
    }
    // Recomputed from the entries after every step and compared with counters that the controller
    // keeps up to date itself.
    int32_t In = 0, Out = 0, Unplugged = 0;
    for (const THidDevice* Dev : List()) {
      In += !Dev->IsCheckedOut();
      Out += Dev->IsCheckedOut() && Dev->IsPluggedIn();
      Unplugged += !Dev->IsPluggedIn();
    }
    ASSERT_EQ(Ctl->NumCheckedInDevices(), In) << "step " << Step;
    ASSERT_EQ(Ctl->NumCheckedOutDevices(), Out) << "step " << Step;
    ASSERT_EQ(Ctl->NumUnpluggedDevices(), Unplugged) << "step " << Step;
    // In counts every entry that is not lent, plugged in or not, so the sum also proves that no
    // vanished entry is free. Such an entry would count under both In and Unplugged and make the
    // sum one too large.
    ASSERT_EQ(In + Out + Unplugged, static_cast<int32_t>(List().size()));
  }
}

// Debug builds (the sanitizer builds among them) check the rule that lending runs on the main thread:
// a check-in on another thread ends the program naming the operation, where it would race with the
// main thread's use of the list. Release builds do not check.
TEST_F(Lending, LendingOffTheMainThreadEndsTheProgramInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds do not check the thread";
#else
  THidDevice* Dev = PlugIn(WatchedDevice());
  ASSERT_TRUE(Dev && Dev->CheckOut());
  // This style runs the test binary anew for the dying child instead of continuing from a fork,
  // which matters because the statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([&] { Ctl->CheckIn(Dev); }).join(),
               "CheckIn called on a thread that is not the main thread");
  // The forbidden check-in ran only in the child process. Here the device is still lent and is
  // given back on the main thread.
  Ctl->CheckIn(Dev);
#endif
}

}  // namespace
}  // namespace hid_test
