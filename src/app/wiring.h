#pragma once
// The program's wiring: hands each window the windows it reaches (the main
// window the quotation, text and test windows and its narrow-down dialog;
// the dialogs and result windows the main window), so that no window looks
// another up by itself. The application object runs it when it is made.
namespace tarsivel::ui {

void wireWindows();

} // namespace tarsivel::ui
