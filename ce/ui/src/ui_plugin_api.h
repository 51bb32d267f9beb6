// The boundary between the dialog manager in ce and its Qt plugin: plain C calls only, so the
// plugin needs nothing of ce at link time and ce needs nothing of Qt.
#pragma once

#include "ce/ui.h"

inline constexpr std::uint32_t kUiPluginAbiVersion = 3;
inline constexpr const char* kUiPluginEntryName = "TandrelUiPlugin";
inline constexpr const char* kUiPluginFileName = "libtandrel-ui-qt.so";

// What ce offers the plugin.
struct UiPluginHost {
    void (*setLastError)(DWORD error);    // on the calling thread
    void (*debugLine)(const char* utf8);  // one line of debug output, without newline
    DWORD (*waitForObject)(HANDLE object, DWORD timeoutMs);
};

// What the plugin offers. Every call may come from any thread; the plugin sets the last error
// of the calling thread where the call fails.
struct UiPluginApi {
    std::uint32_t abiVersion;
    // Starts the GUI on the calling thread (once); false with a reason when it cannot.
    bool (*startGui)(char* reason, std::size_t reasonBytes);
    INT_PTR (*dialogBox)(LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC dialogProc, LPARAM param);
    BOOL (*endDialog)(HWND dialog, INT_PTR result);
    HWND (*getDlgItem)(HWND dialog, int id);
    int (*getDlgCtrlId)(HWND control);
    BOOL (*isWindow)(HWND window);
    LRESULT (*sendMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL (*enableWindow)(HWND window, BOOL enable);
    BOOL (*isWindowEnabled)(HWND window);
    BOOL (*mapDialogRect)(HWND dialog, RECT* rect);
    DWORD (*waitServing)(HANDLE object, DWORD timeoutMs);
    BOOL (*testClick)(HWND dialog, int id);
    BOOL (*testSelect)(HWND dialog, int id, int index);
    BOOL (*testType)(HWND dialog, int id, LPCWSTR text);
    BOOL (*testClose)(HWND dialog);
    BOOL (*testControlRect)(HWND dialog, int id, RECT* pixels);
    BOOL (*testClientRect)(HWND dialog, RECT* pixels);
    BOOL (*testKey)(HWND dialog, UINT virtualKey, UINT modifiers);
    int (*testFocus)(HWND dialog);
    BOOL (*testDroppedListRect)(HWND dialog, int id, RECT* pixels);
    BOOL (*testWheel)(HWND dialog, int id, int notches);
};

using UiPluginEntry = const UiPluginApi* (*)(const UiPluginHost* host);
