// The Copy command: the chosen files of the selection list, or else the folder or
// file selected in the tree. Builds every target path from safe names, creates the
// target folders, counts what a folder or group copy writes, and drives each file
// through the target checks, the existing-file answers and the extraction. The
// target of a file that failed or was aborted is deleted. A file that has items below
// it in the tree (a damaged root whose first record is a file) is copied, and its items
// go into a folder named as the file; a folder whose name a file has takes the first
// numbered variant that is a folder or free. With the copy options
// (copy/copy_options.h) a title folder may become one file, and every finished copy is
// recorded for the rescue report and the manifest; each command starts both afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/node_store.h"
#include "copy/target_names.h"

// Totals of one folder or group copy.
struct CopyJob {
  uint32_t targetClusterSize = 0;  // bytes per allocation unit of the target volume
  uint32_t progressClusters = 0;   // clusters of 524,288 bytes: the whole-copy bar
  uint64_t targetClusters = 0;     // allocation units the files take on the target
  uint32_t fileCount = 0;
  uint32_t filesDone = 0;  // copied or skipped
};
extern CopyJob copyJob;

// What the last command did, for a front end's summary.
struct CopySummary {
  uint32_t filesCopied = 0;
  uint32_t filesSkipped = 0;
  uint64_t bytesCopied = 0;
};
extern CopySummary copySummary;

// The full path of the last file saved by a single-file copy; empty at start.
extern char lastSingleTarget[];

// Forgets the last single-file target (a new run, in tests).
void resetCopyCommands();

// The Copy button. 0 when everything asked for was copied or skipped, -1 otherwise.
int copyCommand();
// The Copy button's copy of one item of the tree (a file, a folder or a title folder),
// whatever files are chosen; the chosen ones stay chosen.
int copyItem(TreeItem item);

int copySingleFile(int node);
int copyFolder(TreeItem item, const char* folderName);
int copyChosenFiles();

int copyFolderFiles(TreeItem item, const char* parentPath, const char* folderName);

// A file that no item of the tree stands for (a recovered recording): its name, size
// and date as a node, its bytes the clusters in their order from firstOffset bytes into
// the first (a recording that starts inside a cluster), node.info.size of them.
struct ListedFile {
  CatalogueNode node;
  std::vector<uint32_t> clusters;
  uint32_t firstOffset = 0;
};
// Copies the files into a folder the browse dialog gives, as a group copy does: the
// space of the set, the double progress dialog under title, every file through the
// target checks, the existing-file answers and its temporary name. 0, or -1 when the
// copy stopped, was cancelled or failed.
int copyListedFiles(const std::vector<ListedFile>& files, const char* title);
int copyChosenList(const char* targetFolder);
int countFolderFiles(TreeItem item, const char* parentPath, const char* folderName, int level);
int countChosenFiles();
