#include "copy/copy_options.h"

#include "copy/manifest.h"
#include "settings/settings.h"

CopyOptions copyOptions;

bool manifestWanted() {
  // The user's list is not kept where the platform has no SHA-256: its choice is not
  // offered then.
  return copyOptions.manifest || (settings.writeChecksumList != 0 && manifestAvailable());
}
