// ui/console/StreamBackend.h - forms as lines on an output stream.
//
// Runs a program's real forms, controls and message loop without a display, writing what a user
// would read to a stream: every line a memo gets, as it gets it, and for the labels the program picks,
// the text it makes of each new caption. Everything else draws nothing. The loop is the headless one
// (ui/headless/Headless.h): the main thread's winapi queue and the synchronized calls of other
// threads. Each write is one line or block, flushed at once, so a reader of the stream sees it as it
// happens.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/Peers.h"

class TLabel;

namespace ui::console {

class TStreamBackend final : public IPeerFactory {
public:
  // The text written for a label's new caption (several lines may be joined by '\n'), or none to
  // write nothing. The caption a label is made with is not passed: only later changes are.
  using TCaptionText = std::function<std::optional<std::string>(const TLabel& Label, const std::u16string& Caption)>;
  // The text written for one line of a memo, given in UTF-8; empty: the line as it is.
  using TLineText = std::function<std::string(const std::string& Line)>;

  TStreamBackend(std::FILE* Out, TCaptionText CaptionText, TLineText LineText = {});

  std::unique_ptr<IPump> CreatePump(TApplication& App) override;
  std::unique_ptr<IFormPeer> CreateFormPeer(TForm& Form, bool TaskBarButton) override;
  std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& Button, IFormPeer& Parent) override;
  std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox, IFormPeer& Parent) override;
  std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& Label, IFormPeer& Parent) override;
  std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& Memo, IFormPeer& Parent) override;

  // Writes Text and a line break at once.
  void WriteLine(const std::string& Text);

private:
  std::FILE* FOut;
  TCaptionText FCaptionText;
  TLineText FLineText;
};

}  // namespace ui::console
