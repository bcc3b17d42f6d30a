// ui/headless/Headless.h - the headless backend: forms without windows.
//
// Tests and the console front end run the real forms, controls and message loop without a display.
// The peers record what a window system would have been told to show, and the functions below play
// the user's part, delivering each action as a window system would: through the control's peer,
// with exceptions going to the application's exception hook.
//
// The loop waits for the main thread's winapi message queue and for TThread::Synchronize calls, and
// runs both. Forms are shown on a screen of HeadlessScreenSize pixels, where poScreenCenter centres
// them. Text is not measured, so auto-sized labels keep the size they were given.
#pragma once

#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Graphics.h"
#include "ui/Keys.h"
#include "ui/Peers.h"

class TButton;
class TCheckBox;
class TControl;
class TForm;
class TMemo;

namespace ui::headless {

IPeerFactory& Factory();

inline constexpr TSize HeadlessScreenSize{1920, 1080};

// What the control's peer was last told. Each throws std::logic_error when the control has no
// headless peer (its form was never shown).
[[nodiscard]] TBounds ShownBounds(const TControl& Control);
[[nodiscard]] TFont ShownFont(const TControl& Control);
[[nodiscard]] std::u16string ShownCaption(const TControl& Control);
[[nodiscard]] TColor ShownColor(const TForm& Form);
[[nodiscard]] bool ShownChecked(const TCheckBox& CheckBox);
[[nodiscard]] std::vector<std::u16string> ShownLines(const TMemo& Memo);
[[nodiscard]] TMemoOptions ShownOptions(const TMemo& Memo);
[[nodiscard]] bool IsShown(const TForm& Form);
// The controls in the Tab order the form's peer was given.
[[nodiscard]] std::vector<const TControl*> ShownTabSequence(const TForm& Form);
[[nodiscard]] bool HasTaskBarButton(const TForm& Form);

// The user's actions.
void Click(TButton& Button);
void Click(TCheckBox& CheckBox);                   // toggles the box
void PressKey(TForm& Form, TKey Key);              // a key pressed while the form is active
void ResizeClient(TForm& Form, int ClientWidth, int ClientHeight);
void CloseByTitleBar(TForm& Form);
void EditText(TMemo& Memo, const std::u16string& Text);  // the user replaces the memo's text

}  // namespace ui::headless
