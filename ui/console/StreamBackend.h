// app/ConsoleBackend.h - the tester's window as lines on an output stream.
//
// The console front end runs the real window class, its controls and the message loop without a
// display. This backend gives the controls peers that draw nothing, except two: the log (MmoDev),
// whose every new line is written out as it stands, and the buffer label (LblBuffer), which writes
// each caption it is given as "Buffer: " and the text, then "Buffer (hex): " and the shown report's
// bytes in hexadecimal. The loop is the headless one: the main thread's winapi queue and the
// synchronized calls of other threads.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ui/Peers.h"

class TConsoleBackend final : public ui::IPeerFactory {
public:
  // ShownReport gives the bytes behind the label's caption when the caption changes.
  TConsoleBackend(std::FILE* Out, std::function<std::string()> ShownReport);

  std::unique_ptr<ui::IPump> CreatePump(TApplication& App) override;
  std::unique_ptr<ui::IFormPeer> CreateFormPeer(TForm& Form, bool TaskBarButton) override;
  std::unique_ptr<ui::IButtonPeer> CreateButtonPeer(TButton& Button, ui::IFormPeer& Parent) override;
  std::unique_ptr<ui::ICheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox, ui::IFormPeer& Parent) override;
  std::unique_ptr<ui::ILabelPeer> CreateLabelPeer(TLabel& Label, ui::IFormPeer& Parent) override;
  std::unique_ptr<ui::IMemoPeer> CreateMemoPeer(TMemo& Memo, ui::IFormPeer& Parent) override;

  // One line of output, with its line break, written at once.
  void WriteLine(const std::string& Line);

  // "48 65 6C ..." for the bytes.
  [[nodiscard]] static std::string HexBytes(const std::string& Bytes);

private:
  std::FILE* FOut;
  std::function<std::string()> FShownReport;
};
