// Names in the order the Windows tree control sorts them (UTF-8): punctuation before
// digits before letters, letters of either case together with lower case first among
// otherwise equal names, Ё beside Е, hyphens and apostrophes counted only when nothing
// else tells names apart. The engine's tree sorts them the same on every platform;
// where the platform's narrow texts cannot hold a name (Cyrillic in a Western code
// page, which shows it with question marks), it is left out.
#pragma once

inline const char* const treeOrderNames[] = {
    " x",  "!x",  "(x",  "_x",   "~x",   "+x",  "10",  "1x",    "2",   "a",      "A",
    "a.b", "ab",  "aB",  "B",    "e",    "f",   "x",   "-x",    "x y", "x_y",    "xy",
    "xy-", "x'y", "x-y", "x--y", "-xy",  "X-Y", "xz",  "zz",    "Zz",  "абв",    "Абв",
    "еда", "ёж",  "ежи", "Ежи",  "Ёлка", "ель", "Ель", "живот", "Жук", "яблоко", "Яма",
};
