// rtl/Exception.h - Exception, the root of the system's exceptions, with a UTF-16 message.
//
// Messages are UTF-16 text like every other string of the system; what() gives the same message as
// UTF-8 for code that only knows std::exception. Copies share the message, so copying an exception
// never throws. EAbort is the "silent" exception: it unwinds an operation without being reported.
#pragma once

#include <exception>
#include <memory>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::u16string Msg);

  [[nodiscard]] const std::u16string& Message() const noexcept;
  void SetMessage(std::u16string Msg);

  // The message in UTF-8.
  [[nodiscard]] const char* what() const noexcept override;

private:
  struct TText {
    std::u16string Utf16;
    std::string Utf8;
  };
  std::shared_ptr<const TText> FText;
};

// Raised by Abort(): ends an operation quietly; exception reporters let it pass without a message.
class EAbort : public Exception {
public:
  EAbort();  // message "Operation aborted"
  explicit EAbort(std::u16string Msg) : Exception(std::move(Msg)) {}
};

// An index outside a list: "List index out of bounds (5)".
class EListError : public Exception {
public:
  using Exception::Exception;
  static EListError IndexOutOfBounds(long long Index);
};

// Throws EAbort.
[[noreturn]] void Abort();
