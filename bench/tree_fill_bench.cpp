// Fills the Windows program's real tree control from a disk of 16,000 catalogue
// entries: the start-up (discovery, tables, scan, with the trace window open) and
// rebuilds of the tree, as the options dialog asks for them. Run under Wine or Windows.
//   tree_fill_bench [IMAGE]   (default: a temporary image, removed afterwards)
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "base/boxes.h"
#include "bench/bench_disk.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "gui/program.h"
#include "platform/system.h"

namespace {

std::string gImage;

int imageAsDrive(int index, char* out, size_t size) {
  if (index != 0 || gImage.size() >= size) return -1;
  snprintf(out, size, "%s", gImage.c_str());
  return 0;
}

// A box would wait for a click: it is printed instead.
int printBox(BoxKind, const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  return AnswerNo;
}
const BoxesView gPrintedBoxes = {printBox};

double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  gImage = argc > 1 ? argv[1]
                    : (std::filesystem::temp_directory_path() / "tree_fill_bench.img").string();
  if (sixteenThousandEntries().save(gImage) != 0) {
    fprintf(stderr, "tree_fill_bench: cannot write %s\n", gImage.c_str());
    return 1;
  }
  initSystem();
  sys.drivePath = imageAsDrive;
  installWindowsViews(GetModuleHandleA(nullptr), SW_SHOWNOACTIVATE);
  setBoxesView(&gPrintedBoxes);

  LARGE_INTEGER before, after;
  QueryPerformanceCounter(&before);
  if (startProgram() != 0 || noDisk) {
    fprintf(stderr, "tree_fill_bench: the program did not start on the image\n");
    return 1;
  }
  QueryPerformanceCounter(&after);
  double startup = seconds(before, after);
  HWND tree = GetDlgItem(FindWindowA("Oxbane", nullptr), 2002);
  LRESULT items = SendMessageA(tree, TVM_GETCOUNT, 0, 0);

  const int runs = 5;
  double best = 1e9;
  double total = 0;
  for (int run = 0; run < runs; ++run) {
    QueryPerformanceCounter(&before);
    rebuildTree();
    QueryPerformanceCounter(&after);
    double time = seconds(before, after);
    best = time < best ? time : best;
    total += time;
  }
  printf("items in the tree control: %ld (nodes %u)\n", static_cast<long>(items), nodeStore.count);
  printf("start-up with the scan: %.3f s\n", startup);
  printf("tree rebuild: best %.3f s, mean %.3f s over %d runs\n", best, total / runs, runs);
  endProgramForTests();
  if (argc <= 1) std::filesystem::remove(gImage);
  return 0;
}
