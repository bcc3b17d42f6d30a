// tests/winapi/kernel32/HandleTableTest.cpp - handle values, typed lookup and the last-close hook.
#include <memory>

#include <gtest/gtest.h>

#include "winapi/Windows.h"
#include "winapi/kernel32/HandleTable.h"

namespace {

// Exercises the handle table with two small object kinds, one of which counts its last-close
// calls. InsertHandle gives an object a handle, LookupHandle returns it only as the kind it really
// is, and CloseHandle removes the entry. The table shares ownership through shared_ptr, so the
// last close and the object's destruction are separate events.
class CountingObject : public winapi::KernelObject {
public:
  int lastCloses = 0;

protected:
  void OnLastHandleClosed() override { ++lastCloses; }
};

class OtherObject : public winapi::KernelObject {};

TEST(HandleTable, TheHookRunsWhenTheLastHandleCloses) {
  // The test's own reference keeps the object alive, so its counter can still be read after both
  // handles are gone.
  auto object = std::make_shared<CountingObject>();
  HANDLE first = winapi::InsertHandle(object);
  HANDLE second = winapi::InsertHandle(object);
  EXPECT_NE(first, second);
  EXPECT_EQ(winapi::LookupHandle<CountingObject>(first), object);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(object->lastCloses, 0);
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(object->lastCloses, 1);
  // A closed handle is refused, and the failed close must not run the hook again.
  EXPECT_FALSE(CloseHandle(second));
  EXPECT_EQ(object->lastCloses, 1);
}

TEST(HandleTable, ValuesAreSmallMultiplesOfFourAndNeverSpecial) {
  std::vector<HANDLE> handles;
  // All hundred stay open together, so the values can't come from one slot being reused.
  for (int i = 0; i < 100; ++i) {
    HANDLE h = winapi::InsertHandle(std::make_shared<OtherObject>());
    auto value = reinterpret_cast<uintptr_t>(h);
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(value % 4, 0u);
    EXPECT_LT(value, 0x1000000u);
    handles.push_back(h);
  }
  for (HANDLE h : handles) EXPECT_TRUE(CloseHandle(h));
}

TEST(HandleTable, LookupChecksTheKindOfObject) {
  HANDLE h = winapi::InsertHandle(std::make_shared<OtherObject>());
  SetLastError(0);
  // A live handle to another kind of object fails just like a closed one, with null and
  // ERROR_INVALID_HANDLE, and it stays usable as its own kind.
  EXPECT_EQ(winapi::LookupHandle<CountingObject>(h), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_NE(winapi::LookupHandle<OtherObject>(h), nullptr);
  CloseHandle(h);
  SetLastError(0);
  EXPECT_EQ(winapi::LookupHandle<OtherObject>(h), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(HandleTable, AnObjectInUseOutlivesItsHandle) {
  std::weak_ptr<CountingObject> watch;
  HANDLE h = nullptr;
  {
    // The block drops this reference at its end, leaving the table as the only owner until the
    // lookup.
    auto object = std::make_shared<CountingObject>();
    watch = object;
    h = winapi::InsertHandle(object);
  }
  auto user = winapi::LookupHandle<CountingObject>(h);
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(watch.expired());
  // The hook runs at the close itself, although user still holds the object, which dies only with
  // the reset below.
  EXPECT_EQ(user->lastCloses, 1);
  user.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
