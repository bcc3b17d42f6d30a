// rtl/Exception.cpp - Exception, EAbort, EListError and Abort.
#include "rtl/Exception.h"

#include "rtl/Utf16.h"

Exception::Exception(std::u16string Msg) { SetMessage(std::move(Msg)); }

const std::u16string& Exception::Message() const noexcept { return FText->Utf16; }

void Exception::SetMessage(std::u16string Msg) {
  // A fresh text replaces the shared one, so copies of this exception keep their message, and a
  // conversion that throws leaves the old one.
  auto Text = std::make_shared<TText>();
  // Must run before Msg is moved from.
  Text->Utf8 = Utf16ToUtf8(Msg);
  Text->Utf16 = std::move(Msg);
  FText = std::move(Text);
}

// The pointer is valid only while an exception still shares this text.
const char* Exception::what() const noexcept { return FText->Utf8.c_str(); }

EAbort::EAbort() : Exception(u"Operation aborted") {}

EListError EListError::IndexOutOfBounds(long long Index) {
  return EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

void Abort() { throw EAbort(); }
