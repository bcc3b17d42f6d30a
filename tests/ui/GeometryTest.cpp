// tests/ui/GeometryTest.cpp - the anchor rule: how a control follows its form's client area.
#include "ui/Geometry.h"

#include <gtest/gtest.h>

namespace {

struct TAnchorCase {
  const char* Name;
  TAnchors Anchors;
  TSize NewClient;
  TBounds Expected;
};

// A 100 by 50 control at (20, 30) in a 400 by 300 client area.
constexpr TBounds Origin{20, 30, 100, 50};
constexpr TSize OriginClient{400, 300};

class AnchorRule : public testing::TestWithParam<TAnchorCase> {};

TEST_P(AnchorRule, PlacesTheControl) {
  const TAnchorCase& C = GetParam();
  EXPECT_EQ(AnchoredBounds(Origin, OriginClient, C.Anchors, C.NewClient), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorRule,
    testing::Values(
        TAnchorCase{"LeftTopStays", {akLeft, akTop}, {600, 500}, {20, 30, 100, 50}},
        TAnchorCase{"RightBottomFollowsTheFarEdges", {akRight, akBottom}, {600, 500}, {220, 230, 100, 50}},
        TAnchorCase{"AllFourStretch", {akLeft, akTop, akRight, akBottom}, {600, 500}, {20, 30, 300, 250}},
        TAnchorCase{"AllFourShrink", {akLeft, akTop, akRight, akBottom}, {350, 280}, {20, 30, 50, 30}},
        TAnchorCase{"StretchStopsAtZero", {akLeft, akTop, akRight, akBottom}, {100, 100}, {20, 30, 0, 0}},
        TAnchorCase{"LeftBottomMovesDownOnly", {akLeft, akBottom}, {600, 500}, {20, 230, 100, 50}},
        TAnchorCase{"NoAnchorsKeepTheCentreProportional", {}, {800, 600}, {90, 85, 100, 50}},
        TAnchorCase{"RightMovesLeftWhenSmaller", {akRight, akTop}, {300, 300}, {-80, 30, 100, 50}}),
    [](const testing::TestParamInfo<TAnchorCase>& Info) { return Info.param.Name; });

// Measured from the origin each time: resizing back and forth ends where it began.
TEST(AnchorRule, RepeatedResizingDoesNotDrift) {
  const TAnchors Centred{};
  TBounds Now = Origin;
  for (int Width : {401, 333, 977, 402, 400})
    Now = AnchoredBounds(Origin, OriginClient, Centred, {Width, 300});
  EXPECT_EQ(Now, Origin);
}

}  // namespace
