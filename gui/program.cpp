/*
 * Runs the program from its set-up to its last message. The engine reaches the windows through
 * tables of functions: installWindowsViews registers them, and gStartup carries the steps for
 * starting and shutting down. runProgram keeps the order: system, views, command line, then the
 * start, the message loop and the release. The handles live in the shared app object, and each
 * release clears what it freed, so releasing may happen more than once.
 */
#include "gui/program.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <initializer_list>

#include "app/disk_image.h"
#include "app/progress_dialogs.h"
#include "app/startup.h"
#include "base/boxes.h"
#include "base/main_view.h"
#include "base/progress.h"
#include "base/trace.h"
#include "catalogue/tree_control.h"
#include "gui/app.h"
#include "gui/main_window.h"
#include "gui/views.h"
#include "platform/system.h"

namespace {

constexpr wchar_t SingleInstanceName[] = L"Ravelin";
constexpr int DialogIconTemplate = 5;

bool takeSingleInstanceMark() {
  app.singleInstanceMark = CreateMutexW(nullptr, TRUE, SingleInstanceName);
  // GetLastError must be read right after CreateMutexW, which also succeeds when the name exists
  // already. The handle is kept in that case too, so dropSingleInstanceMark still has one to
  // close.
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

void dropSingleInstanceMark() {
  if (app.singleInstanceMark) CloseHandle(app.singleInstanceMark);
  app.singleInstanceMark = nullptr;
}

// The invisible dialog gives the dialogs' window class the program icon and ends.
INT_PTR CALLBACK iconProcedure(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  SetClassLongPtrW(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(app.icon));
  EndDialog(dialog, 0);
  return TRUE;
}

void giveDialogsTheIcon() {
  DialogBoxParamW(app.instance, MAKEINTRESOURCEW(DialogIconTemplate), nullptr, iconProcedure, 0);
}

bool gComStarted = false;

// The common controls, and COM for the browse-for-folder dialog: started once here
// and ended with the window resources.
void initCommonControls() {
  InitCommonControls();
  // CoInitialize also succeeds, with S_FALSE, when COM is already up on this thread, and each
  // success needs one CoUninitialize; the flag keeps the pair balanced.
  if (!gComStarted) gComStarted = SUCCEEDED(CoInitialize(nullptr));
}

int createBackgroundBrush() {
  app.background = GetSysColor(COLOR_BTNFACE);
  app.backgroundBrush = CreateSolidBrush(app.background);
  return app.backgroundBrush ? 0 : -1;
}

bool systemSupported() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return false;
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 4;
}

int checkRights() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return RightsNoToken;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege",
                             &privileges.Privileges[0].Luid)) {
    CloseHandle(token);
    return RightsNoPrivilegeName;
  }
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges returns success even when the account lacks the privilege and tells it
  // only through the last error, ERROR_NOT_ALL_ASSIGNED. It is read before CloseHandle can change
  // it.
  DWORD error = GetLastError();
  CloseHandle(token);
  return error == 0 ? RightsGranted : RightsNotGranted;
}

int createServiceWindows() {
  if (!registerMapClasses() || !registerTraceClass()) return -1;
  return createTraceWindow() ? 0 : -1;
}

void releaseWindowResources() {
  for (HGDIOBJ* object :
       {reinterpret_cast<HGDIOBJ*>(&app.dialogFont), reinterpret_cast<HGDIOBJ*>(&app.treeFont),
        reinterpret_cast<HGDIOBJ*>(&app.backgroundBrush)}) {
    if (*object) DeleteObject(*object);
    *object = nullptr;
  }
  if (gComStarted) CoUninitialize();
  gComStarted = false;
}

void postQuit() {
  PostQuitMessage(0);
}

void focusTree() {
  HWND tree = GetDlgItem(app.mainWindow, ControlTree);
  if (tree && IsWindowEnabled(tree)) SetFocus(tree);
}

const StartupView gStartup = {
    takeSingleInstanceMark, dropSingleInstanceMark, giveDialogsTheIcon, initCommonControls,
    createBackgroundBrush,  createMainWindow,       systemSupported,    checkRights,
    createServiceWindows,   releaseWindowResources, postQuit,           focusTree};

}  // namespace

void installWindowsViews(HINSTANCE instance, int showCommand) {
  // The reset comes first, since it would wipe the instance, show command and icon set below.
  app = App{};
  app.instance = instance;
  app.showCommand = showCommand;
  app.icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  installMessageBoxes();
  installPleaseWait();
  installProgressDialogs();
  installExistingFileDialogs();
  installTargetDialogs();
  installOptionsDialog();
  installMenuCommands();
  installSha256();
  installKeepAwake();
  installShellOpen();
  installDiskImageViews();
  installReadWait();
  setStartupView(&gStartup);
}

void takeCommandLine(const wchar_t* commandLine) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
  if (!arguments) return;
  if (count >= 2 && arguments[1][0]) {
    // A path relative to the folder the program was started in.
    DWORD length = GetFullPathNameW(arguments[1], 0, nullptr, nullptr);
    // The first call returns the size with the terminating null, the second the length without it.
    // A full path of 8 characters gives length 9, a buffer of 10 and got 8, so narrow takes just
    // the path. If either call fails, the argument is used as typed.
    std::wstring full(length + 1, L'\0');
    DWORD got = length ? GetFullPathNameW(arguments[1], length + 1, full.data(), nullptr) : 0;
    useImageAtStart(got ? narrow(full.c_str(), static_cast<int>(got)).c_str()
                        : narrow(arguments[1]).c_str());
  }
  LocalFree(arguments);
}

int runProgram(HINSTANCE instance, int showCommand) {
  initSystem();
  installWindowsViews(instance, showCommand);
  takeCommandLine(GetCommandLineW());
  int code = 0;
  if (startProgram() == 0) {
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    code = static_cast<int>(message.wParam);
  }
  dropSingleInstanceMark();
  // A start that failed after the common controls ran no shutdown.
  releaseWindowResources();
  return code;
}

void endProgramForTests() {
  if (app.mainWindow && IsWindow(app.mainWindow)) DestroyWindow(app.mainWindow);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT left by the run is taken out of the queue and dropped, or the next start's loop
    // would end at once.
    if (message.message != WM_QUIT) DispatchMessageW(&message);
  }
  // Windows refuses to unregister a class that still has windows, so this comes after the main
  // window is destroyed.
  for (const wchar_t* name : {MainWindowClass, L"SpTest", L"MapM_HDD", L"Map1_HDD"})
    UnregisterClassW(name, app.instance);
  setTreeControl(nullptr);
  setMainWindowView(nullptr);
  setTraceView(nullptr);
  setWorkView(nullptr);
  dropSingleInstanceMark();
  releaseWindowResources();
  app.mainWindow = nullptr;
}
