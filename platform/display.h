// The display behind the windows of window.h. Two backends:
// - SDL2 (the desktop): one display thread owns SDL; it shows the windows, presents their pixels
//   and turns SDL's events into window messages posted to each window's owner thread;
// - headless: window surfaces live in memory; tests inject input through the functions below,
//   which go through the same translation into window messages as SDL's events.
// KWZP_PLATFORM=headless selects the headless backend (CTest sets it); otherwise SDL.
// Every function may be called from any thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace plat {

enum class DisplayKind { Headless, Sdl };

// The backend in use (chosen from KWZP_PLATFORM on first use).
DisplayKind CurrentDisplayKind();
// Chooses the backend; only while no top window exists (false otherwise). For tests of the SDL
// backend and for programs that must run without a desktop.
bool SelectDisplay(DisplayKind kind);
// Why the last window could not be opened (empty when nothing failed).
std::string DisplayError();
// Opens the display if it is not open yet: true when windows can be shown (always headless).
// Otherwise false, with why in one line ("the display cannot be opened: ..."). SDL counts as not
// opened without DISPLAY or WAYLAND_DISPLAY, and when it could only take a driver that shows
// nothing ("offscreen", "dummy"), unless SDL_VIDEODRIVER asked for one.
bool OpenDisplay(std::string* error = nullptr);

// The system's double-click limits: the second press must come within this time and within
// this distance (on each axis) of the first.
constexpr uint32_t kDoubleClickTimeMs = 500;
constexpr int32_t kDoubleClickDistance = 2;

// The size of the screen the windows are on (headless: 1024 x 768 unless a test set another).
Rect ScreenRect();

// The clipboard's text as GBK (the desktop holds UTF-8); empty when it holds no text.
std::string GetClipboardText();
bool SetClipboardText(const std::string& gbkText);

// Text input (the input method): on while a text field has the focus; the candidate window sits
// under the client rectangle given.
void StartTextInput(WindowId window);
void StopTextInput();
void SetTextInputRect(WindowId window, const Rect& clientRect);
bool IsTextInputActive();

// Raw input of the user, as a backend sees it. The headless backend's tests call these to
// inject input; the SDL backend feeds its events through them too. Points are client
// coordinates of `window` (the window under the pointer, or the focused window for keys).
// They post the window messages to the owner thread; nothing is delivered until it pumps.
enum class MouseButton { Left, Right, Middle };
namespace input {
void MouseMove(WindowId window, int32_t x, int32_t y);
void MouseButtonEvent(WindowId window, MouseButton button, bool down, int32_t x, int32_t y);
// delta in notches' 120ths: positive away from the user.
void MouseWheel(WindowId window, int32_t delta);
// vk: VK_*; scanCode: the PC scan code (0 when unknown); repeat: held down and repeated.
void Key(WindowId window, uint32_t vk, bool down, uint32_t scanCode = 0, bool repeat = false);
// Typed text as UTF-8 (what the input method commits); delivered as GBK WM_CHAR bytes.
void Text(WindowId window, const std::string& utf8);
// The window lost or gained the keyboard focus at the desktop.
void FocusChanged(WindowId window, bool gained);
// The user asked to close the window (WM_CLOSE).
void CloseRequested(WindowId window);
// Clears the remembered button and key state (between tests).
void Reset();
}  // namespace input

// Headless only: how many times the window's pixels were presented; 0 for an unknown window.
uint64_t PresentCount(WindowId window);
// Headless only: how many times the window was raised and flashed (0 for an unknown window).
uint64_t RaiseCount(WindowId window);
uint64_t FlashCount(WindowId window);
// Headless only: the screen size that ScreenRect answers.
void SetHeadlessScreen(int32_t width, int32_t height);

}  // namespace plat
