// app/ConsoleBackend.cpp - peers that write the log and the shown reports to an output stream.
#include "app/ConsoleBackend.h"

#include <optional>
#include <utility>

#include "rtl/Utf16.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/headless/Headless.h"

namespace {

template <class Interface>
class TSilentPeer : public Interface {
public:
  void SetBounds(const TBounds&) override {}
  void SetFont(const TFont&) override {}
};

class TSilentFormPeer final : public TSilentPeer<ui::IFormPeer> {
public:
  void SetCaption(const std::u16string&) override {}
  void SetColor(TColor) override {}
  void Show(TPosition) override {}
  void Hide() override {}
  void SetTabSequence(std::span<ui::IControlPeer* const>) override {}
};

class TSilentButtonPeer final : public TSilentPeer<ui::IButtonPeer> {
public:
  void SetCaption(const std::u16string&) override {}
};

class TSilentCheckBoxPeer final : public TSilentPeer<ui::ICheckBoxPeer> {
public:
  void SetCaption(const std::u16string&) override {}
  void SetChecked(bool) override {}
};

class TSilentLabelPeer : public TSilentPeer<ui::ILabelPeer> {
public:
  void SetCaption(const std::u16string&) override {}
  [[nodiscard]] std::optional<TSize> TextSize() const override { return std::nullopt; }
};

// The buffer label. The first caption is the window's own ("..."), given when the peer is made;
// every later one is a report's.
class TReportLabelPeer final : public TSilentLabelPeer {
public:
  TReportLabelPeer(TConsoleBackend& Backend, const std::function<std::string()>& ShownReport)
      : FBackend(Backend), FShownReport(ShownReport) {}

  void SetCaption(const std::u16string& Caption) override {
    if (std::exchange(FInitial, false)) return;
    // Both lines in one write: a device sending a thousand reports a second is shown as it sends.
    FBackend.WriteLine("Buffer: " + Utf16ToUtf8(Caption) + "\nBuffer (hex): " +
                       TConsoleBackend::HexBytes(FShownReport()));
  }

private:
  TConsoleBackend& FBackend;
  const std::function<std::string()>& FShownReport;
  bool FInitial = true;
};

// The log: new lines are written as they come; the tester only ever appends.
class TLogPeer final : public TSilentPeer<ui::IMemoPeer> {
public:
  explicit TLogPeer(TConsoleBackend& Backend) : FBackend(Backend) {}

  void SetLines(const std::vector<std::u16string>& Lines) override {
    for (const std::u16string& Line : Lines) FBackend.WriteLine(Utf16ToUtf8(Line));
  }
  void AppendLines(int, std::span<const std::u16string> Lines) override {
    for (const std::u16string& Line : Lines) FBackend.WriteLine(Utf16ToUtf8(Line));
  }
  void SetOptions(const ui::TMemoOptions&) override {}

private:
  TConsoleBackend& FBackend;
};

}  // namespace

TConsoleBackend::TConsoleBackend(std::FILE* Out, std::function<std::string()> ShownReport)
    : FOut(Out), FShownReport(std::move(ShownReport)) {}

std::unique_ptr<ui::IPump> TConsoleBackend::CreatePump(TApplication& App) {
  return ui::headless::Factory().CreatePump(App);
}

std::unique_ptr<ui::IFormPeer> TConsoleBackend::CreateFormPeer(TForm&, bool) {
  return std::make_unique<TSilentFormPeer>();
}

std::unique_ptr<ui::IButtonPeer> TConsoleBackend::CreateButtonPeer(TButton&, ui::IFormPeer&) {
  return std::make_unique<TSilentButtonPeer>();
}

std::unique_ptr<ui::ICheckBoxPeer> TConsoleBackend::CreateCheckBoxPeer(TCheckBox&, ui::IFormPeer&) {
  return std::make_unique<TSilentCheckBoxPeer>();
}

std::unique_ptr<ui::ILabelPeer> TConsoleBackend::CreateLabelPeer(TLabel& Label, ui::IFormPeer&) {
  if (Label.Name() == u"LblBuffer") return std::make_unique<TReportLabelPeer>(*this, FShownReport);
  return std::make_unique<TSilentLabelPeer>();
}

std::unique_ptr<ui::IMemoPeer> TConsoleBackend::CreateMemoPeer(TMemo&, ui::IFormPeer&) {
  return std::make_unique<TLogPeer>(*this);
}

void TConsoleBackend::WriteLine(const std::string& Line) {
  std::fputs(Line.c_str(), FOut);
  std::fputc('\n', FOut);
  std::fflush(FOut);
}

std::string TConsoleBackend::HexBytes(const std::string& Bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Text;
  for (const char Byte : Bytes) {
    const auto Value = static_cast<unsigned char>(Byte);
    if (!Text.empty()) Text += ' ';
    Text += Digits[Value >> 4];
    Text += Digits[Value & 0x0F];
  }
  return Text;
}
