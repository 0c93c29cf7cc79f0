// The tree a copy of the whole disk writes, held in memory for a mounted disk: the
// items below the root HDD_LG as a folder copy of the root writes them into an empty
// folder. Safe names; a folder without items is not written; folders whose names come
// out equal are one folder; a file whose name is taken takes the copy's numbered name
// (a folder whose name a file took, too). A file that has items below it is written,
// and its items go into a folder named as the file, numbered as the file took the name. Every file
// has the size the copy gives it and the time the copy stamps on it; its bytes are read through the
// cluster index of each of its nodes. With joined titles a title folder is one file (title_join.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "copy/copy_commands.h"
#include "disk/cluster_index.h"

struct TargetEntry {
  std::string name;
  int parent = -1;  // -1 for the top
  bool isFolder = false;
  std::vector<int> children;       // a folder's entries in the order the copy writes them
  std::vector<int> nodes;          // a file's nodes, their bytes one after the other
  std::vector<uint32_t> clusters;  // or, of a file no node stands for, its clusters
  uint32_t firstOffset = 0;        // and where in the first its bytes start
  uint64_t size = 0;
  bool dated = false;       // false: the date does not convert, or a folder
  int64_t modifiedUtc = 0;  // seconds since 1970 UTC, as the copy stamps the file
};

struct TargetTree {
  std::vector<TargetEntry> entries;                  // entries[0] is the top folder
  std::map<std::pair<int, std::string>, int> named;  // (folder, name) -> entry
};

// Builds the tree from the tree control after the scan. 0, or -1 after MsgTreeItemError
// when the tree refuses an item.
int buildTargetTree(bool joinTitles, TargetTree* tree);

// Adds a folder of files that no node stands for (recovered recordings) to the top, each
// named as a copy into an empty folder names it. Its entry, or -1 when no name fits.
int addListedFolder(TargetTree* tree, const char* name, const std::vector<ListedFile>& files);

// The entry of folder named name, or -1.
int findTargetChild(const TargetTree& tree, int folder, const std::string& name);
// The entry at a path of names joined with '/' from the top ("/" or "" is the top), or -1.
int findTargetPath(const TargetTree& tree, const std::string& path);

// A file of the tree opened for reading: the cluster index of each node and where its
// bytes begin in the file.
struct TargetFileIndex {
  uint64_t size = 0;
  uint32_t offset = 0;  // bytes of the first piece before the file's (a listed file's)
  std::vector<ClusterIndex> pieces;
  std::vector<uint64_t> starts;
};

// Follows the chains of the file's nodes once. The entry must be a file.
void indexTargetFile(const TargetTree& tree, int entry, TargetFileIndex* index);

// Reads up to count bytes from offset; done receives the bytes read, fewer than count
// only at the end of the file. One of IndexedRead: a read that touches a byte the
// chains do not give, or that the device refuses, fails as a whole. The index keeps
// where the read ended, so that the next read from there follows no chain again.
int readTargetFile(TargetFileIndex& index, uint64_t offset, void* out, uint32_t count,
                   uint32_t* done);
