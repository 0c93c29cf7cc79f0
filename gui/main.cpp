// ravelin.exe: the Windows program.
#include <windows.h>

#include "gui/program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  return runProgram(instance, showCommand);
}
