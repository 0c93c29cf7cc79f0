// What a front end may ask of a copy beyond the Copy button's own behaviour. Each is
// off unless the front end sets it before the copy command; a command with all of them
// off copies exactly as the Copy button does.
#pragma once

struct CopyOptions {
  // Unreadable sectors of the recorder disk become zeros and the copy goes on; the
  // damaged copies are listed (copy/rescue.h).
  bool rescue = false;
  // A title folder is copied as one file (catalogue/title_join.h).
  bool join = false;
  // The SHA-256 of every copy is kept for a manifest (copy/manifest.h).
  bool manifest = false;
};

extern CopyOptions copyOptions;

// Whether the copies keep their SHA-256: asked by the front end for a manifest, or
// chosen once by the user for the list in every target folder (writeChecksumList) where
// the platform has a SHA-256.
bool manifestWanted();
