// Lost chains: chains of FAT 1 that are in use but that no record of the last scan
// reaches (a directory cluster lost or damaged, a deletion cut short). Each starts at
// an in-use cluster that no other in-use cluster names and runs to the end mark; a
// chain that breaks, loops or runs into a cluster some record reaches is left alone,
// so no cluster of a listed file is ever part of one.
#pragma once

#include <cstdint>
#include <vector>

// The lost chains after a scan, each its clusters in order, by their first cluster.
std::vector<std::vector<uint32_t>> findLostChains();
