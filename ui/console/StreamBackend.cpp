// ui/console/StreamBackend.cpp - peers that write memos' lines and chosen labels' captions.
#include "ui/console/StreamBackend.h"

#include <optional>
#include <utility>

#include "rtl/Utf16.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/headless/Headless.h"

namespace ui::console {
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

// A label whose captions are written. The first caption is the one the label is made with, given
// when the peer is made; it is not a change.
class TWrittenLabelPeer final : public TSilentLabelPeer {
public:
  TWrittenLabelPeer(TStreamBackend& Backend, const TLabel& Label, const TStreamBackend::TCaptionText& CaptionText)
      : FBackend(Backend), FLabel(Label), FCaptionText(CaptionText) {}

  void SetCaption(const std::u16string& Caption) override {
    if (std::exchange(FInitial, false)) return;
    // One write for the whole text: a device sending a thousand reports a second is shown as it sends.
    if (std::optional<std::string> Text = FCaptionText(FLabel, Caption)) FBackend.WriteLine(*Text);
  }

private:
  TStreamBackend& FBackend;
  const TLabel& FLabel;
  const TStreamBackend::TCaptionText& FCaptionText;
  bool FInitial = true;
};

// A memo: new lines are written as they come (the lines a memo starts with too), each as the
// program's line text makes it.
class TMemoLinesPeer final : public TSilentPeer<ui::IMemoPeer> {
public:
  TMemoLinesPeer(TStreamBackend& Backend, const TStreamBackend::TLineText& LineText)
      : FBackend(Backend), FLineText(LineText) {}

  void SetLines(const std::vector<std::u16string>& Lines) override {
    for (const std::u16string& Line : Lines) Write(Line);
  }
  void AppendLines(int, std::span<const std::u16string> Lines) override {
    for (const std::u16string& Line : Lines) Write(Line);
  }
  void SetOptions(const ui::TMemoOptions&) override {}

private:
  void Write(const std::u16string& Line) {
    FBackend.WriteLine(FLineText ? FLineText(Utf16ToUtf8(Line)) : Utf16ToUtf8(Line));
  }

  TStreamBackend& FBackend;
  const TStreamBackend::TLineText& FLineText;
};

}  // namespace

TStreamBackend::TStreamBackend(std::FILE* Out, TCaptionText CaptionText, TLineText LineText)
    : FOut(Out), FCaptionText(std::move(CaptionText)), FLineText(std::move(LineText)) {}

std::unique_ptr<IPump> TStreamBackend::CreatePump(TApplication& App) {
  return headless::Factory().CreatePump(App);
}

std::unique_ptr<IFormPeer> TStreamBackend::CreateFormPeer(TForm&, bool) {
  return std::make_unique<TSilentFormPeer>();
}

std::unique_ptr<IButtonPeer> TStreamBackend::CreateButtonPeer(TButton&, IFormPeer&) {
  return std::make_unique<TSilentButtonPeer>();
}

std::unique_ptr<ICheckBoxPeer> TStreamBackend::CreateCheckBoxPeer(TCheckBox&, IFormPeer&) {
  return std::make_unique<TSilentCheckBoxPeer>();
}

std::unique_ptr<ILabelPeer> TStreamBackend::CreateLabelPeer(TLabel& Label, IFormPeer&) {
  if (!FCaptionText) return std::make_unique<TSilentLabelPeer>();
  return std::make_unique<TWrittenLabelPeer>(*this, Label, FCaptionText);
}

std::unique_ptr<IMemoPeer> TStreamBackend::CreateMemoPeer(TMemo&, IFormPeer&) {
  return std::make_unique<TMemoLinesPeer>(*this, FLineText);
}

void TStreamBackend::WriteLine(const std::string& Text) {
  std::fputs(Text.c_str(), FOut);
  std::fputc('\n', FOut);
  std::fflush(FOut);
}

}  // namespace ui::console
