// rtl/ComponentState.h - TComponentState, the set of a component's state flags.
//
// A component tells its code what phase of its life it is in: csLoading while its properties are
// being restored (setters then only store and defer their side effects until Loaded), csDestroying
// once its destruction has begun (handlers then stop reacting).
#pragma once

#include <cstdint>

enum TComponentStateFlag : std::uint8_t { csLoading, csDestroying };

class TComponentState {
public:
  constexpr TComponentState() noexcept = default;
  constexpr TComponentState(TComponentStateFlag Flag) noexcept : FBits(Bit(Flag)) {}  // NOLINT

  [[nodiscard]] constexpr bool Contains(TComponentStateFlag Flag) const noexcept {
    return (FBits & Bit(Flag)) != 0;
  }
  [[nodiscard]] constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr void Include(TComponentStateFlag Flag) noexcept { FBits |= Bit(Flag); }
  constexpr void Exclude(TComponentStateFlag Flag) noexcept { FBits &= ~Bit(Flag); }

  friend constexpr bool operator==(TComponentState, TComponentState) noexcept = default;

private:
  static constexpr std::uint8_t Bit(TComponentStateFlag Flag) noexcept {
    return static_cast<std::uint8_t>(1u << Flag);
  }
  std::uint8_t FBits = 0;
};
