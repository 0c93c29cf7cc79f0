// While long work runs (a copy, a search): the PC is kept from sleeping, and the end of
// the session is blocked with the engine's reason, which Windows shows the user who
// shuts down. The main window answers the session's own questions (main_window.cpp).
#include "app/progress_dialogs.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

void begin(const char* reason) {
  app.setExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  if (!app.blockSessionEnd || !app.mainWindow) return;
  app.blockSessionEnd(app.mainWindow, widen(reason).c_str());
}

void end() {
  app.setExecutionState(ES_CONTINUOUS);
  if (app.unblockSessionEnd && app.mainWindow) app.unblockSessionEnd(app.mainWindow);
}

const WorkView gView = {begin, end};

}  // namespace

void installKeepAwake() {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (user) {
    app.blockSessionEnd = reinterpret_cast<BOOL(WINAPI*)(HWND, LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonCreate")));
    app.unblockSessionEnd = reinterpret_cast<BOOL(WINAPI*)(HWND)>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonDestroy")));
  }
  setWorkView(&gView);
}
