#include "disk/disk_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "base/progress.h"

struct ReaderJob {
  DeviceReadFunction read = nullptr;
  void (*close)(OsHandle) = nullptr;  // a close instead of a read
  OsHandle device = NoHandle;
  uint32_t unit = 0;
  uint64_t offset = 0;
  uint32_t size = 0;
  uint8_t* into = nullptr;
  std::unique_ptr<uint8_t[]> room;  // a read waited for reads into room of its own
  const void* owner = nullptr;      // of a read asked ahead
  SysSignal* ended = nullptr;
  bool finished = false;
  int result = -1;
  uint32_t done = 0;
  uint32_t error = 0;
  ~ReaderJob() {
    if (ended) sys.freeSignal(ended);
  }
};

namespace {

using Job = std::shared_ptr<ReaderJob>;

// Rooms of reads waited for, kept for the next reads: a copy or an image asks for a
// cluster after a cluster. A larger room (a whole table's) is not kept.
constexpr size_t KeptRooms = 2;
constexpr uint32_t KeptRoomMax = 1 << 20;

struct Reader {
  std::mutex lock;
  std::condition_variable asked;
  bool started = false;
  bool unavailable = false;  // no thread: reads are made on the caller's thread
  std::deque<Job> waited;    // reads someone waits for, and closes
  std::deque<Job> ahead;
  std::vector<const void*> held;
  Job running;
  std::vector<std::pair<uint32_t, std::unique_ptr<uint8_t[]>>> rooms;
};

// Never destroyed: its thread may be in a read at the program's end.
Reader* gReader = new Reader;
Reader& reader() {
  return *gReader;
}

thread_local bool tOnReader = false;
const ReadWaitView* gView = nullptr;
int (*gAnswer)() = nullptr;

bool isHeld(Reader& r, const void* owner) {
  return std::find(r.held.begin(), r.held.end(), owner) != r.held.end();
}

// The next job: a read waited for first, then the first read asked ahead whose owner does
// not hold them. The lock is held.
Job nextJob(Reader& r) {
  Job job;
  if (!r.waited.empty()) {
    job = std::move(r.waited.front());
    r.waited.pop_front();
    return job;
  }
  for (auto it = r.ahead.begin(); it != r.ahead.end(); ++it) {
    if (isHeld(r, (*it)->owner)) continue;
    job = std::move(*it);
    r.ahead.erase(it);
    return job;
  }
  return job;
}

void execute(ReaderJob& job) {
  if (job.close) {
    job.close(job.device);
    job.result = 0;
    return;
  }
  job.result = job.read(job.device, job.unit, job.offset, job.into, job.size, &job.done);
  job.error = job.result != 0 ? sys.lastError() : 0;
}

// Marks a job ended and wakes who waits for it. The lock is held.
void finish(const Job& job) {
  job->finished = true;
  if (job->ended) sys.raiseSignal(job->ended);
}

// A job not begun that will not be: it ends as a read that failed. The lock is held.
void drop(const Job& job) {
  job->result = -1;
  job->error = sys.readFaultError;
  finish(job);
}

void runReader(void*) {
  tOnReader = true;
  Reader& r = reader();
  std::unique_lock<std::mutex> held(r.lock);
  while (true) {
    Job job;
    r.asked.wait(held, [&] { return (job = nextJob(r)) != nullptr; });
    r.running = job;
    held.unlock();
    execute(*job);
    held.lock();
    r.running = nullptr;
    finish(job);
  }
}

// Starts the thread at the first read. False when there is none: the caller reads.
bool readerThere(Reader& r) {
  std::lock_guard<std::mutex> held(r.lock);
  if (!r.started && !r.unavailable) {
    if (sys.startThread && sys.newSignal && sys.startThread(runReader, nullptr) == 0) {
      r.started = true;
    } else {
      r.unavailable = true;
    }
  }
  return r.started;
}

// The context of a wait that an Abort may give up.
int gMayGiveUp = 1;

// What the waiting thread does meanwhile: nonzero gives the read up. mayGiveUp is &gMayGiveUp or
// nullptr.
int answerWhileReading(void* mayGiveUp) {
  if (gAnswer) {
    int answer = gAnswer();
    return mayGiveUp && answer != 0;
  }
  if (progressOpen()) {
    tickProgress();
    return pumpProgress() != 0 && mayGiveUp;
  }
  if (gView && gView->answerWindows) gView->answerWindows();
  return 0;
}

// Whether a read is given up before it is asked: the user has stopped the work.
bool stoppedBeforeRead() {
  return !gAnswer && progressAborted();
}

// Waits for the job; false when the wait was given up.
bool await(const Job& job, bool mayGiveUp) {
  int given = sys.waitSignal(job->ended, answerWhileReading, mayGiveUp ? &gMayGiveUp : nullptr);
  return given == 0;
}

// A job with the signal of its end (without one when it is made on the caller's thread).
Job newJob(DeviceReadFunction read, OsHandle device, uint32_t unit, uint64_t offset, uint32_t size,
           bool signalled = true) {
  auto job = std::make_shared<ReaderJob>();
  job->read = read;
  job->device = device;
  job->unit = unit;
  job->offset = offset;
  job->size = size;
  if (!signalled) return job;
  job->ended = sys.newSignal();
  if (!job->ended) return nullptr;
  return job;
}

std::unique_ptr<uint8_t[]> takeRoom(Reader& r, uint32_t size) {
  {
    std::lock_guard<std::mutex> held(r.lock);
    for (auto it = r.rooms.begin(); it != r.rooms.end(); ++it) {
      if (it->first < size) continue;
      std::unique_ptr<uint8_t[]> room = std::move(it->second);
      r.rooms.erase(it);
      return room;
    }
  }
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

void keepRoom(Reader& r, std::unique_ptr<uint8_t[]> room, uint32_t size) {
  if (size > KeptRoomMax) return;
  std::lock_guard<std::mutex> held(r.lock);
  if (r.rooms.size() < KeptRooms) {
    r.rooms.emplace_back(size, std::move(room));
    return;
  }
  // The smallest goes.
  auto smallest = std::min_element(r.rooms.begin(), r.rooms.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (smallest->first < size) *smallest = {size, std::move(room)};
}

// Jobs of the device not begun end unread. The lock is held.
void dropJobsOf(std::deque<Job>& jobs, OsHandle device) {
  for (auto it = jobs.begin(); it != jobs.end();) {
    if ((*it)->device != device || (*it)->close) {
      ++it;
      continue;
    }
    drop(*it);
    it = jobs.erase(it);
  }
}

}  // namespace

void setReadWaitView(const ReadWaitView* view) {
  gView = view;
}

void setReadWaitAnswer(int (*answer)()) {
  gAnswer = answer;
}

int readOnReader(DeviceReadFunction read, OsHandle device, uint32_t unit, uint64_t offset,
                 void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  Reader& r = reader();
  if (tOnReader || !readerThere(r)) {
    uint32_t got = 0;
    int result = read(device, unit, offset, buffer, size, &got);
    if (done) *done = got;
    return result;
  }
  // After a stop the disk is not read again.
  if (stoppedBeforeRead()) return ReadGivenUp;
  Job job = newJob(read, device, unit, offset, size);
  std::unique_ptr<uint8_t[]> room = job ? takeRoom(r, size) : nullptr;
  if (!room) {
    sys.setLastError(sys.readFaultError);
    return -1;
  }
  job->into = room.get();
  job->room = std::move(room);
  {
    std::lock_guard<std::mutex> held(r.lock);
    r.waited.push_back(job);
  }
  r.asked.notify_all();
  if (!await(job, true)) {
    // Given up: a read not begun is not made; one under way ends into its own room.
    std::lock_guard<std::mutex> held(r.lock);
    auto queued = std::find(r.waited.begin(), r.waited.end(), job);
    if (queued != r.waited.end()) r.waited.erase(queued);
    return ReadGivenUp;
  }
  // The bytes that came, and nothing of a failed read beyond them.
  memcpy(buffer, job->into, std::min(job->done, size));
  if (done) *done = job->done;
  keepRoom(r, std::move(job->room), size);
  if (job->result != 0) sys.setLastError(job->error);
  return job->result;
}

AheadRead askReadAhead(const void* owner, DeviceReadFunction read, OsHandle device, uint32_t unit,
                       uint64_t offset, uint8_t* into, uint32_t size) {
  Reader& r = reader();
  Job job = readerThere(r) ? newJob(read, device, unit, offset, size) : nullptr;
  // Without the thread the read is made when it is awaited.
  if (!job) job = newJob(read, device, unit, offset, size, false);
  job->into = into;
  job->owner = owner;
  if (!job->ended) return job;
  {
    std::lock_guard<std::mutex> held(r.lock);
    r.ahead.push_back(job);
  }
  r.asked.notify_all();
  return job;
}

int awaitReadAhead(const AheadRead& read, uint32_t* done, uint32_t* error) {
  *done = 0;
  *error = 0;
  if (!read->ended) {
    // Made here: there is no reader thread.
    read->result =
        read->read(read->device, read->unit, read->offset, read->into, read->size, &read->done);
    read->error = read->result != 0 ? sys.lastError() : 0;
    read->finished = true;
  } else {
    bool finished;
    {
      std::lock_guard<std::mutex> held(reader().lock);
      finished = read->finished;
    }
    if (!finished && (stoppedBeforeRead() || !await(read, true))) return ReadGivenUp;
  }
  *done = read->done;
  *error = read->error;
  return read->result;
}

void dropReadsAhead(const void* owner) {
  Reader& r = reader();
  std::lock_guard<std::mutex> held(r.lock);
  for (auto it = r.ahead.begin(); it != r.ahead.end();) {
    if ((*it)->owner != owner) {
      ++it;
      continue;
    }
    drop(*it);
    it = r.ahead.erase(it);
  }
}

void holdReadsAhead(const void* owner, bool hold) {
  Reader& r = reader();
  {
    std::lock_guard<std::mutex> held(r.lock);
    std::erase(r.held, owner);
    if (hold) r.held.push_back(owner);
  }
  r.asked.notify_all();
}

void closeOnReader(OsHandle device, void (*close)(OsHandle)) {
  Reader& r = reader();
  {
    std::lock_guard<std::mutex> held(r.lock);
    dropJobsOf(r.waited, device);
    dropJobsOf(r.ahead, device);
    if (!r.running || r.running->device != device) {
      close(device);
      return;
    }
    auto job = std::make_shared<ReaderJob>();
    job->close = close;
    job->device = device;
    r.waited.push_front(job);
  }
  r.asked.notify_all();
}

void readerAfterFork() {
  // The copy's old record stays as it is (its lock may be taken), kept in reach.
  static Reader* before = nullptr;
  before = gReader;
  gReader = new Reader;
}

bool readerIdle() {
  Reader& r = reader();
  std::lock_guard<std::mutex> held(r.lock);
  return !r.running && r.waited.empty() && r.ahead.empty();
}

void drainReader() {
  Reader& r = reader();
  {
    std::lock_guard<std::mutex> held(r.lock);
    if (!r.started) return;
    for (const Job& job : r.ahead)
      drop(job);
    r.ahead.clear();
  }
  if (tOnReader) return;
  // A job after every job asked: once it has run, they all have.
  Job last = newJob(nullptr, NoHandle, 0, 0, 0);
  if (!last) return;
  last->close = [](OsHandle) {};
  {
    std::lock_guard<std::mutex> held(r.lock);
    r.waited.push_back(last);
  }
  r.asked.notify_all();
  await(last, false);
}
