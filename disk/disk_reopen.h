// The recorder disk opened again after a failed read closed it. A failed read closes the
// device, as reads of a failing disk must not go on blindly; the next command that reads
// the disk opens the same drive again and checks, by the disk's identity
// (disk/disk_identity.h), that it is still the disk that was found. A drive that cannot
// be opened or read, or that now holds another disk, is told to the user, and the disk
// counts as gone until a later try finds it again.
#pragma once

// Before a command that reads the disk. 0 when the disk is open, opened again, or was
// never found (the command then tells what it lacks); -1 after MsgDiskGone (the drive
// does not answer) or 194 (another disk is in its place).
int reopenRecorderDisk();

// Whether the last try to open the disk again found it gone or replaced: the commands
// that need the disk are then not offered.
bool recorderDiskGone();
