/*
 * Numbers windows from a rising counter and maps each number to its dialog and control index;
 * unregistering drops the entry, but the counter never goes back.
 */
#include "window_table.h"

#include <unordered_map>

namespace {

// Handles look like addresses but name nothing in memory.
constexpr ULONG_PTR kFirstHandle = 0x10010;
constexpr ULONG_PTR kHandleStep = 0x10;

ULONG_PTR nextHandle = kFirstHandle;
std::unordered_map<ULONG_PTR, WindowRef> windows;

}  // namespace

HWND RegisterWindow(DialogWindow* dialog, int control) {
    // The first window gets 0x10010, the second 0x10020.
    const ULONG_PTR handle = nextHandle;
    nextHandle += kHandleStep;
    windows[handle] = {dialog, control};
    return reinterpret_cast<HWND>(handle);
}

void UnregisterWindow(HWND window) { windows.erase(reinterpret_cast<ULONG_PTR>(window)); }

WindowRef LookupWindow(HWND window) {
    auto found = windows.find(reinterpret_cast<ULONG_PTR>(window));
    return found == windows.end() ? WindowRef{} : found->second;
}
