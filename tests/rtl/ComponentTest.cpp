// tests/rtl/ComponentTest.cpp - ownership, freeing order and the component state during destruction.
#include "rtl/Component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/ComponentState.h"
#include "rtl/Exception.h"

namespace {

// Records, in a shared log, its name and whether it saw csDestroying when its destructor ran.
class TProbe : public TComponent {
public:
  // AOwner may be null for a probe that nobody owns. The log is held by reference, so it must
  // outlive every probe.
  TProbe(TComponent* AOwner, std::string Tag, std::vector<std::string>& Log, bool MarksItself = false)
      : TComponent(AOwner), FTag(std::move(Tag)), FLog(Log), FMarksItself(MarksItself) {}
  ~TProbe() override {
    // Marks the probe before the state is read. Without it, a probe deleted directly logs :plain,
    // since its own destructor body runs before the base destructor.
    if (FMarksItself) Destroying();
    FLog.push_back(FTag + (ComponentState().Contains(csDestroying) ? ":destroying" : ":plain"));
  }

private:
  std::string FTag;
  std::vector<std::string>& FLog;
  bool FMarksItself;
};

TEST(ComponentState, SetOperations) {
  TComponentState State;
  EXPECT_TRUE(State.Empty());
  State.Include(csLoading);
  EXPECT_TRUE(State.Contains(csLoading));
  EXPECT_FALSE(State.Contains(csDestroying));
  State.Include(csDestroying);
  State.Exclude(csLoading);
  // Taking csLoading out must leave csDestroying in place.
  EXPECT_EQ(State, TComponentState(csDestroying));
}

TEST(Component, OwnerListsItsComponentsInCreationOrder) {
  // A and B are not deleted here: the owner frees them when it leaves scope.
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  EXPECT_EQ(Owner.ComponentCount(), 2);
  EXPECT_EQ(Owner.Components(0), A);
  EXPECT_EQ(Owner.Components(1), B);
  EXPECT_EQ(A->Owner(), &Owner);
  EXPECT_EQ(Owner.Owner(), nullptr);
  // With two components the valid indexes are 0 and 1, so the count itself and -1 both throw.
  EXPECT_THROW((void)Owner.Components(2), EListError);
  EXPECT_THROW((void)Owner.Components(-1), EListError);
}

TEST(Component, OwnerFreesOwnedComponentsNewestFirst) {
  std::vector<std::string> Log;
  auto* Owner = new TProbe(nullptr, "owner", Log);
  new TProbe(Owner, "a", Log);
  auto* B = new TProbe(Owner, "b", Log);
  // Owned by B, not by the owner, so it goes right after B's own destructor body and before a: the
  // newest child's whole subtree is freed before the next child.
  new TProbe(B, "b1", Log);
  delete Owner;
  // Owned components are freed by the base destructor, after the owner's own destructor body; every
  // one of them was marked before.
  EXPECT_EQ(Log, (std::vector<std::string>{"owner:plain", "b:destroying", "b1:destroying", "a:destroying"}));
}

TEST(Component, ComponentFreedFirstLeavesItsOwnersList) {
  std::vector<std::string> Log;
  auto Owner = std::make_unique<TProbe>(nullptr, "owner", Log);
  auto* A = new TProbe(Owner.get(), "a", Log);
  auto* B = new TProbe(Owner.get(), "b", Log);
  // No owner is being destroyed at this point, so A logs :plain, while B, freed by the owner
  // later, logs :destroying.
  delete A;
  ASSERT_EQ(Owner->ComponentCount(), 1);
  EXPECT_EQ(Owner->Components(0), B);
  Owner.reset();  // frees only B: A is not freed twice
  EXPECT_EQ(Log, (std::vector<std::string>{"a:plain", "owner:plain", "b:destroying"}));
}

TEST(Component, DerivedDestructorSeesDestroyingAfterCallingIt) {
  std::vector<std::string> Log;
  delete new TProbe(nullptr, "self", Log, /*MarksItself=*/true);
  EXPECT_EQ(Log, std::vector<std::string>{"self:destroying"});
}

TEST(Component, DestroyingMarksTheSubtreeOnceAndForAll) {
  TComponent Owner(nullptr);
  auto* Child = new TComponent(&Owner);
  auto* GrandChild = new TComponent(Child);
  Owner.Destroying();
  // The second call must not undo the first: the mark stays at all three levels.
  Owner.Destroying();
  EXPECT_TRUE(Owner.ComponentState().Contains(csDestroying));
  EXPECT_TRUE(Child->ComponentState().Contains(csDestroying));
  EXPECT_TRUE(GrandChild->ComponentState().Contains(csDestroying));
}

TEST(Component, LoadingAndLoadedToggleCsLoading) {
  TComponent C(nullptr);
  EXPECT_TRUE(C.ComponentState().Empty());
  C.Loading();
  EXPECT_TRUE(C.ComponentState().Contains(csLoading));
  C.Loaded();
  EXPECT_FALSE(C.ComponentState().Contains(csLoading));
}

TEST(Component, Name) {
  TComponent C(nullptr);
  EXPECT_EQ(C.Name(), u"");
  C.SetName(u"HidCtl");
  EXPECT_EQ(C.Name(), u"HidCtl");
}

}  // namespace
