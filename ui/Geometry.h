// ui/Geometry.h - bounds, sizes, anchors, and how an anchored control follows its form.
//
// A control keeps its position relative to the edges it is anchored to. The rule is a pure function
// of the control's bounds and the client size when those bounds were set, so repeated resizing never
// accumulates rounding: the memo anchored on all four sides always ends where it ended at design time.
#pragma once

#include <cstdint>
#include <initializer_list>

struct TSize {
  int Width = 0;
  int Height = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// A control's place in its form's client area, in pixels.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend constexpr bool operator==(const TBounds&, const TBounds&) = default;
};

enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };

// A set of anchor kinds: TAnchors{akLeft, akBottom}.
class TAnchors {
public:
  constexpr TAnchors() noexcept = default;
  constexpr TAnchors(std::initializer_list<TAnchorKind> Kinds) noexcept {
    for (TAnchorKind Kind : Kinds) Include(Kind);
  }

  [[nodiscard]] constexpr bool Contains(TAnchorKind Kind) const noexcept { return (FBits & Bit(Kind)) != 0; }
  constexpr void Include(TAnchorKind Kind) noexcept { FBits |= Bit(Kind); }
  constexpr void Exclude(TAnchorKind Kind) noexcept { FBits &= ~Bit(Kind); }

  friend constexpr bool operator==(TAnchors, TAnchors) noexcept = default;

private:
  static constexpr std::uint8_t Bit(TAnchorKind Kind) noexcept { return static_cast<std::uint8_t>(1u << Kind); }
  std::uint8_t FBits = 0;
};

// The anchors a control has unless told otherwise.
inline constexpr TAnchors DefaultAnchors{akLeft, akTop};

// Where a control whose bounds were Origin while the client area was OriginClient goes when the client
// area becomes NewClient. Per axis: anchored to both edges it stretches; to the far edge only it
// moves with that edge; to the near edge only it stays; to neither it keeps its centre at the same
// proportion of the client area. A stretched size never goes below 0.
[[nodiscard]] TBounds AnchoredBounds(const TBounds& Origin, TSize OriginClient, TAnchors Anchors,
                                     TSize NewClient);
