// Page memory for large buffers (tables, directory clusters, the node store,
// database images, copy buffers): zero-filled, released explicitly.
#pragma once

#include <cstdint>

// Zero-filled memory of size bytes, or nullptr after telling the user.
void* allocPages(uint64_t size);

// Releases the block (telling the user if the system refuses) and empties the pointer.
void freePagesOf(void** block);

template <typename T>
void freePages(T*& block) {
  void* raw = const_cast<void*>(static_cast<const void*>(block));
  freePagesOf(&raw);
  block = nullptr;
}
