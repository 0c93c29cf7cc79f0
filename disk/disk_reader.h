// The reader: every read of the recorder disk's device runs on a thread of its own, one
// at a time, so that a read that takes a dying disk many seconds never stops the
// windows. The thread that asks for a read waits for it while its windows are answered
// (the System table's wait); an Abort confirmed meanwhile gives the read up at once: its
// result is thrown away, and the read, which may end much later, puts its bytes into
// room of its own. A device closed while a read of it is under way is closed on the
// reader's thread after that read, so that the read's handle stays valid. Reads asked
// ahead (a copy's next clusters) run when no read is waited for.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/system.h"

// A read of a device as disk/device_read makes it, on the thread that calls it.
using DeviceReadFunction = int (*)(OsHandle device, uint32_t unit, uint64_t offset, void* buffer,
                                   uint32_t size, uint32_t* done);

// The result of a read that was given up; nothing of it reaches the caller's buffer.
inline constexpr int ReadGivenUp = -3;

// The front end's side of a wait for a read while no progress dialog is up: answers what
// the windows must answer meanwhile (their paints, the messages other threads send them)
// and keeps their input for after the read, as it would wait without the reader.
struct ReadWaitView {
  void (*answerWindows)();
};
void setReadWaitView(const ReadWaitView* view);

// The work in hand may take the wait over (the imager shows its progress and asks its own
// view): a nonzero answer gives the read up. nullptr goes back to the progress dialog's
// wait: its messages pumped and its times kept going while a dialog is up, the read given
// up once the user has confirmed an Abort.
void setReadWaitAnswer(int (*answer)());

// Runs read on the reader's thread and waits for it. Its result (0, or -1 with the
// system's error kept on this thread and done the bytes that came before the failure), or
// ReadGivenUp without a read when the work was stopped before it or while it ran.
int readOnReader(DeviceReadFunction read, OsHandle device, uint32_t unit, uint64_t offset,
                 void* buffer, uint32_t size, uint32_t* done);

// A read asked ahead of the need, into the asker's room, which must outlast the read
// even when the read is given up or dropped (it is done when drainReader returns).
struct ReaderJob;
using AheadRead = std::shared_ptr<ReaderJob>;
AheadRead askReadAhead(const void* owner, DeviceReadFunction read, OsHandle device, uint32_t unit,
                       uint64_t offset, uint8_t* into, uint32_t size);
// Waits for a read asked ahead: its result with done and the system's error, or
// ReadGivenUp as readOnReader gives it (the read goes on into the asker's room).
int awaitReadAhead(const AheadRead& read, uint32_t* done, uint32_t* error);
// The owner's reads asked ahead and not begun are not made.
void dropReadsAhead(const void* owner);
// While held, none of the owner's reads asked ahead begins (the asker reads the disk
// itself meanwhile, sector by sector).
void holdReadsAhead(const void* owner, bool hold);

// Closes the device at once when no read of it is under way, otherwise on the reader's
// thread after that read; reads of it asked and not begun are not made. close does the
// closing.
void closeOnReader(OsHandle device, void (*close)(OsHandle));

// The process was copied (a daemon's fork): the copy has none of the reader's thread and
// no read under way, and the next read starts the thread afresh. No read may run then.
void readerAfterFork();

// No read is under way or waiting to begin.
bool readerIdle();

// Waits, answering the windows, until every read asked before has ended; reads asked
// ahead and not begun are dropped. Before what a read under way may use is freed.
void drainReader();
