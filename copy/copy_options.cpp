/*
 * Holds the shared copy options and combines them with the saved checksum setting.
 */
#include "copy/copy_options.h"

#include "settings/settings.h"

CopyOptions copyOptions;

bool manifestWanted() {
  return copyOptions.manifest || settings.writeChecksumList != 0;
}
