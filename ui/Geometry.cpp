// ui/Geometry.cpp - the anchor rule.
#include "ui/Geometry.h"

#include <algorithm>

namespace {

struct TSpan {
  int Pos;
  int Size;
};

// Works on one axis at a time, so AnchoredBounds runs it once for left and width and once for top
// and height.
TSpan AnchoredSpan(TSpan Origin, int OriginClient, int NewClient, bool Near, bool Far) {
  const int Delta = NewClient - OriginClient;
  // A span of 80 in a client area shrinking from 400 to 300 would become -20, so it is raised to
  // 0.
  if (Near && Far) return {Origin.Pos, std::max(0, Origin.Size + Delta)};
  if (Far) return {Origin.Pos + Delta, Origin.Size};
  // An empty original client area has no proportion to keep and would make the division below
  // divide by zero, so the span stays put.
  if (Near || OriginClient <= 0) return Origin;
  // Neither edge: the centre keeps its proportion of the client area.
  const long long Centre = Origin.Pos + Origin.Size / 2;
  // Multiplying first, in long long, keeps precision without overflow: Pos 100, Size 50 and a
  // client area going from 400 to 800 give centre 125, then 250, and Pos 225.
  const auto NewCentre = static_cast<int>(Centre * NewClient / OriginClient);
  return {NewCentre - Origin.Size / 2, Origin.Size};
}

}  // namespace

TBounds AnchoredBounds(const TBounds& Origin, TSize OriginClient, TAnchors Anchors, TSize NewClient) {
  const TSpan H = AnchoredSpan({Origin.Left, Origin.Width}, OriginClient.Width, NewClient.Width,
                               Anchors.Contains(akLeft), Anchors.Contains(akRight));
  const TSpan V = AnchoredSpan({Origin.Top, Origin.Height}, OriginClient.Height, NewClient.Height,
                               Anchors.Contains(akTop), Anchors.Contains(akBottom));
  return {H.Pos, V.Pos, H.Size, V.Size};
}
