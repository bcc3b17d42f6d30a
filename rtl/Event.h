// rtl/Event.h - TEvent, a method closure: an object and one of its member functions.
//
// Event properties (OnClick, OnData, ...) hold a handler bound to an object. Unlike std::function a
// closure has identity: two closures are equal exactly when they name the same member function on the
// same object, which is what "assigning the same handler again changes nothing" needs. A closure is
// two pointers, copies freely and never allocates.
//
//   class TFrmMain : public TForm {
//     void BtnCreateClick(TObject* Sender);
//   };
//   BtnCreate->SetOnClick(TNotifyEvent::Bind<&TFrmMain::BtnCreateClick>(this));
//   // or, with the signature taken from the member function:
//   BtnCreate->SetOnClick(MakeEvent<&TFrmMain::BtnCreateClick>(this));
//
// The code part is a small function generated for each member function; it depends only on the
// member function, so binding the same method through a derived-class pointer still compares equal.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace rtl::detail {

// The class and the plain signature of a pointer to member function.
template <class MemberPointer>
struct MethodTraits;

template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...)> {
  using Class = C;
  using Signature = R(A...);
};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...)> {};

template <auto Method>
using MethodClass = typename MethodTraits<decltype(Method)>::Class;
template <auto Method>
using MethodSignature = typename MethodTraits<decltype(Method)>::Signature;

}  // namespace rtl::detail

template <class Signature>
class TEvent;

template <class R, class... Args>
class TEvent<R(Args...)> {
public:
  // The code part: calls the bound member function on the object part.
  using TCode = R (*)(void* Data, Args... args);

  constexpr TEvent() noexcept = default;
  constexpr TEvent(std::nullptr_t) noexcept {}  // NOLINT: `Ev = nullptr` clears a handler

  // A closure calling Method on Obj. Method may take its parameters by value or by reference and
  // must be callable with Args, returning something convertible to R.
  template <auto Method>
  static TEvent Bind(rtl::detail::MethodClass<Method>* Obj) noexcept {
    using C = rtl::detail::MethodClass<Method>;
    static_assert(std::is_invocable_r_v<R, decltype(Method), C*, Args...>,
                  "the member function does not match the event's signature");
    return TEvent(Obj, &Invoke<C, Method>);
  }

  // Assigned when the code part is set.
  [[nodiscard]] constexpr bool Assigned() const noexcept { return FCode != nullptr; }
  [[nodiscard]] constexpr void* Data() const noexcept { return FData; }
  [[nodiscard]] constexpr TCode Code() const noexcept { return FCode; }

  // Calls the handler. Calling an unassigned closure throws std::bad_function_call; events are raised
  // only when Assigned().
  R operator()(Args... args) const {
    if (!FCode) throw std::bad_function_call();
    return FCode(FData, std::forward<Args>(args)...);
  }

  // Equal only when both the object and the code part are equal.
  friend constexpr bool operator==(const TEvent&, const TEvent&) noexcept = default;

private:
  constexpr TEvent(void* Data, TCode Code) noexcept : FData(Data), FCode(Code) {}

  template <class C, auto Method>
  static R Invoke(void* Data, Args... args) {
    if constexpr (std::is_void_v<R>)
      std::invoke(Method, static_cast<C*>(Data), std::forward<Args>(args)...);
    else
      return std::invoke(Method, static_cast<C*>(Data), std::forward<Args>(args)...);
  }

  void* FData = nullptr;
  TCode FCode = nullptr;
};

// A closure whose signature is that of the member function: MakeEvent<&TFrmMain::BtnCreateClick>(this).
template <auto Method>
TEvent<rtl::detail::MethodSignature<Method>> MakeEvent(rtl::detail::MethodClass<Method>* Obj) noexcept {
  return TEvent<rtl::detail::MethodSignature<Method>>::template Bind<Method>(Obj);
}

class TObject;

// The event type of most notifications: the source of the event is passed as Sender.
using TNotifyEvent = TEvent<void(TObject* Sender)>;
