/*
 * Copies a disk into its image area by area: runImager sets up one Run and sends each area through
 * imageArea, which does two copying passes, trimming, scraping and retrying. The phases hand work
 * on through the image's map: each takes the blocks of one status from blocksOf, reads them
 * through readOnce and leaves failures marked with the status that a later phase looks for. The
 * order of phases therefore matters. Run holds the counters, the skip sizes and the stop flag,
 * which readOnce sets and the phases obey. While runImager works, gRun lets the callback for a
 * blocked read show progress from the same Run.
 */
#include "image/imager.h"

#include <algorithm>
#include <vector>

#include "base/boxes.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "disk/disk_reader.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"

// The table is indexed by the enum value itself, so its entries must stay in the order of
// ImageArea, and AreaCount is not a valid argument.
const char* imageAreaText(ImageArea area) {
  static const int Texts[AreaCount] = {MsgAreaMetadata, MsgAreaUsed, MsgAreaFound, MsgAreaRest};
  return messageText(Texts[area]);
}

// The table has no size tied to the enum: a new phase needs an entry here, in phaseMark and in
// phaseStatus.
const char* imagePhaseText(ImagePhase phase) {
  static const int Texts[] = {MsgPhaseCopying, MsgPhaseTrimming, MsgPhaseScraping,
                              MsgPhaseRetrying};
  return messageText(Texts[phase]);
}

namespace {

// Only the pointer is kept, so the view must live as long as it is set. The view, its progress and
// its pump are each tested for null before use.
const ImageView* gView = nullptr;
struct Run;
Run* gRun = nullptr;  // the work in hand, for the wait for a read

// Reads of the copying phase: a cluster of FS1, at offsets that are its multiples.
constexpr uint32_t CopyRead = LargeClusterSize;
// The skip after a read error or a slow read, at least (ddrescue's).
constexpr uint64_t MinSkip = 64 * 1024;
// A read counts as slow once this much was read and it ran at a tenth of the average.
constexpr uint64_t SlowAfterBytes = 4u << 20;
// A read that took less time than this is not judged slow, however few bytes it gave.
constexpr uint32_t SlowAfterMs = 50;
// The limit works in show: at most four states a second reach the view, unless the call is forced.
constexpr uint32_t ShowEveryMs = 250;

// A value that is already a multiple stays as it is. Callers pass pos + 1 to get the boundary
// strictly after pos: with a unit of 512, a pos of 512 gives 1024, and so does a pos of 700.
uint64_t alignUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

struct Run {
  ThroughImage* image = nullptr;
  const ImagePlan* plan = nullptr;
  ImageReport* report = nullptr;
  ImageProgressState state;
  // The step of the phases after copying; runImager raises it when the disk reads in larger units.
  uint32_t unit = SectorSize;
  std::vector<uint8_t> scratch;
  DeadRun dead;
  uint64_t failedInRow = 0;  // bytes of failed reads since the last read that gave any
  uint64_t minSkip = MinSkip;
  uint64_t maxSkip = MinSkip;
  uint64_t todo = 0;  // bytes of the areas asked for not in the image
  // Ticks are 32-bit milliseconds that wrap; the code takes unsigned differences of them, which
  // stay right across one wrap.
  uint32_t started = 0;
  uint32_t lastGood = 0;
  uint32_t lastShown = 0;
  uint64_t goodBytes = 0;
  // Start of the window over which rateBytes is gathered; show restarts both together.
  uint32_t rateTick = 0;
  uint64_t rateBytes = 0;
  // Set in readOnce and not cleared again: once it is set, the remaining phases and areas are not
  // begun.
  bool stop = false;
};

// Unless forced, a call within ShowEveryMs of the last one returns before the map is walked, so it
// may be called after every read at little cost.
void show(Run& run, bool force) {
  uint32_t now = sys.tickCount();
  if (!force && now - run.lastShown < ShowEveryMs) return;
  run.lastShown = now;
  ImageProgressState& state = run.state;
  inspectThroughMap(run.image, [&](const ImageMap& map) {
    state.rescued = map.bytes(MapFinished);
    state.badBytes = map.bytes(MapBadSector);
    state.badAreas = map.blocks(MapBadSector);
    state.failedBytes = map.bytes(MapNonTrimmed) + map.bytes(MapNonScraped);
  });
  double seconds = (now - run.started) / 1000.0;
  state.averageRate = seconds > 0 ? run.goodBytes / seconds : 0;
  double windowSeconds = (now - run.rateTick) / 1000.0;
  // The current rate is renewed only when the window has lasted a second, then the window
  // restarts: 3,000,000 bytes in 1.5 seconds give 2,000,000 a second. Until then the former rate
  // stays on show.
  if (windowSeconds >= 1) {
    state.rate = run.rateBytes / windowSeconds;
    run.rateTick = now;
    run.rateBytes = 0;
  }
  state.sinceGoodRead = now - run.lastGood;
  // With 600 MB left and an average of 20 MB a second this gives 30 seconds. Before the first good
  // byte the average is 0, and -1 stands in for a division by zero.
  state.remaining = state.averageRate > 0 ? static_cast<int64_t>(run.todo / state.averageRate) : -1;
  if (gView && gView->progress) gView->progress(state);
}

// Returns the caller's buffer, so the call can stand directly in an argument list. The wording is
// fixed English, since it goes into the map's phase record and not to the view.
const char* phaseStatus(ImagePhase phase, int pass, char* text, size_t size) {
  switch (phase) {
    case ImageCopying:
      snprintf(text, size, "Copying non-tried blocks... Pass %d (forwards)", pass);
      break;
    case ImageTrimming:
      snprintf(text, size, "Trimming failed blocks... (forwards)");
      break;
    case ImageScraping:
      snprintf(text, size, "Scraping failed blocks... (forwards)");
      break;
    case ImageRetrying:
      // Odd passes run forwards. retryPhase reverses its list on even passes, and the two must
      // agree.
      snprintf(text, size, "Retrying bad sectors... Retry %d (%s)", pass,
               pass % 2 ? "forwards" : "backwards");
      break;
  }
  return text;
}

char phaseMark(ImagePhase phase) {
  static const char marks[] = {PhaseCopying, PhaseTrimming, PhaseScraping, PhaseRetrying};
  return marks[phase];
}

// The state is set before show is called, which passes it on. The position recorded is still that
// of the last read, as the phase has read nothing yet.
void beginPhase(Run& run, ImagePhase phase, int pass) {
  run.state.phase = phase;
  run.state.pass = pass;
  char text[80];
  setThroughPhase(run.image, run.state.position, phaseMark(phase), pass,
                  phaseStatus(phase, pass, text, sizeof text));
  // Forced, so that the view learns of the new phase even when a state was shown a moment ago.
  show(run, true);
}

// While a read is waited for, the progress goes on (the time since the last good read
// grows) and the view may stop the work.
int answerWhileReading() {
  // Runs while readOnce is blocked inside readIntoImage, so the state shown already carries the
  // position of the read in hand.
  if (gRun) show(*gRun, false);
  return gView && gView->pump ? gView->pump() : 0;
}

// One read of the disk into the image. 0 when it gave every byte, 1 when it failed
// (done the bytes before the failure), -1 when the work stops.
int readOnce(Run& run, uint64_t pos, uint32_t length, uint32_t* done, uint32_t* elapsed) {
  // Set before the read, because the progress shown during the wait and the phase record of an
  // abort both use it.
  run.state.position = pos;
  uint32_t before = sys.tickCount();
  int result = readIntoImage(run.image, pos, length, run.scratch.data(), done);
  uint32_t now = sys.tickCount();
  *elapsed = now - before;
  // Tested before the counters are touched: a read given up counts neither as good nor as failed.
  if (result == ReadGivenUp) {
    run.report->aborted = true;
    run.stop = true;
    return -1;
  }
  // The message is shown here, once; the callers just return on -1.
  if (result == -2) {
    run.report->failed = true;
    run.stop = true;
    showSystemError(messageText(MsgImageNotWritten), throughImagePath().c_str());
    return -1;
  }
  // A read that failed after giving some bytes still counts as a sign of life: it clears the dead
  // run and the sum of failed bytes.
  if (*done > 0) {
    run.dead.readable();
    run.failedInRow = 0;
    run.lastGood = now;
    run.goodBytes += *done;
    run.rateBytes += *done;
    run.state.areaRescued += *done;
    // The smaller of the two is taken off, so the unsigned count ends at 0 instead of wrapping.
    run.todo -= std::min<uint64_t>(run.todo, *done);
  }
  if (result != 0 && *done == 0) {
    run.failedInRow += length;
    // Failures are weighed by size: a whole failed copying read adds one step to the dead run at
    // once, while failed sectors must first add up to LargeClusterSize with no good byte between
    // them.
    while (run.failedInRow >= LargeClusterSize && !run.dead.stopped) {
      run.failedInRow -= LargeClusterSize;
      run.dead.dead();
    }
  }
  if (run.dead.stopped) {
    run.report->stopped = true;
    run.stop = true;
    showError(messageText(MsgImageDiskStopped));
    return -1;
  }
  show(run, false);
  saveThroughMap(run.image, false);
  // Asked after every read as well, since quick reads may never reach the callback for a long
  // wait. What this read gave is already in the image and counted.
  if (gView && gView->pump && gView->pump() != 0) {
    run.report->aborted = true;
    run.stop = true;
    return -1;
  }
  return result == 0 ? 0 : 1;
}

// The blocks of a status that lie in the spans, as they are now.
std::vector<MapBlock> blocksOf(Run& run, const std::vector<MapSpan>& spans, char status) {
  std::vector<MapBlock> found;
  inspectThroughMap(run.image, [&](const ImageMap& map) {
    for (const MapSpan& span : spans) {
      map.forEach(span.pos, span.end, [&](const MapBlock& block) {
        if (block.status == status) found.push_back(block);
      });
    }
  });
  return found;
}

// With an average of 50 MB a second, 1 MB in 250 ms is 4 MB a second, below a tenth of the
// average, and so slow. The first test also keeps elapsed from being 0 in the division. The
// average already includes the read being judged.
bool slowRead(const Run& run, uint32_t length, uint32_t elapsed) {
  if (elapsed < SlowAfterMs || run.goodBytes < SlowAfterBytes) return false;
  double seconds = (sys.tickCount() - run.started) / 1000.0;
  double average = seconds > 0 ? run.goodBytes / seconds : 0;
  return length * 1000.0 / elapsed < average / 10;
}

// Copying: the blocks not tried, in large reads. With skipping, a failed or slow read
// jumps ahead; the bytes jumped stay not tried for the next pass.
void copyPass(Run& run, const std::vector<MapSpan>& spans, bool skipping, int pass) {
  beginPhase(run, ImageCopying, pass);
  // The skip is carried from block to block and span to span, so trouble at the end of one block
  // still lengthens the jump in the next.
  uint64_t skip = run.minSkip;
  for (const MapSpan& span : spans) {
    for (const MapBlock& block : blocksOf(run, {span}, MapNonTried)) {
      uint64_t pos = block.pos;
      uint64_t blockEnd = block.pos + block.size;
      while (pos < blockEnd && !run.stop) {
        // A block that starts inside a cluster gets a short first read; the ones after it start on
        // multiples of CopyRead. No read is longer than CopyRead, the size of the scratch buffer.
        uint64_t end = std::min(blockEnd, alignUp(pos + 1, CopyRead));
        auto length = static_cast<uint32_t>(end - pos);
        uint32_t done = 0;
        uint32_t elapsed = 0;
        int result = readOnce(run, pos, length, &done, &elapsed);
        if (result < 0) return;
        // Only the bytes after the failure are marked, as the first done bytes are in the image.
        if (result == 1) markThrough(run.image, pos + done, end - pos - done, MapNonTrimmed);
        if (skipping && (result == 1 || slowRead(run, length, elapsed))) {
          // With a minimum of 64 KiB, successive failures jump 64, 128, then 256 KiB past the end
          // of the read, up to maxSkip. A jump beyond blockEnd ends this block.
          pos = alignUp(end + skip, run.unit);
          skip = std::min(skip * 2, run.maxSkip);
        } else {
          // One full read at normal speed brings the skip back to its smallest.
          if (result == 0) skip = run.minSkip;
          pos = end;
        }
      }
      if (run.stop) return;
    }
  }
}

// A sector read of the phases after copying: 0 read, 1 bad, -1 stop.
int readSector(Run& run, uint64_t pos, uint64_t end) {
  uint64_t sectorEnd = std::min(end, alignUp(pos + 1, run.unit));
  uint32_t done = 0;
  uint32_t elapsed = 0;
  int result = readOnce(run, pos, static_cast<uint32_t>(sectorEnd - pos), &done, &elapsed);
  if (result == 1) markThrough(run.image, pos + done, sectorEnd - pos - done, MapBadSector);
  return result;
}

// Gives the start of the sector holding byte end - 1, but not below floor: with a unit of 512, an
// end of 2048 or of 2000 gives 1536. The end must be above 0.
uint64_t sectorBefore(const Run& run, uint64_t end, uint64_t floor) {
  uint64_t start = end - 1 - (end - 1) % run.unit;
  return std::max(start, floor);
}

// Trimming: each failed block read sector by sector from its leading edge to the first
// bad sector, and from its trailing edge back to the first bad one; what lies between is
// left to scraping.
void trimPhase(Run& run, const std::vector<MapSpan>& spans) {
  beginPhase(run, ImageTrimming, 1);
  for (const MapBlock& block : blocksOf(run, spans, MapNonTrimmed)) {
    uint64_t end = block.pos + block.size;
    uint64_t front = block.pos;
    int result = 0;
    while (front < end && (result = readSector(run, front, end)) == 0)
      front = std::min(end, alignUp(front + 1, run.unit));
    if (result < 0) return;
    if (front >= end) continue;
    uint64_t frontBad = std::min(end, alignUp(front + 1, run.unit));
    uint64_t back = end;
    // Stops at frontBad, so the bad sector found from the front is not read a second time.
    while (back > frontBad) {
      uint64_t start = sectorBefore(run, back, frontBad);
      result = readSector(run, start, back);
      if (result < 0) return;
      if (result == 1) break;
      back = start;
    }
    // When the back loop reached frontBad nothing lies between the edges; both values are then
    // equal and nothing is marked.
    uint64_t backBad = back > frontBad ? sectorBefore(run, back, frontBad) : frontBad;
    if (backBad > frontBad) markThrough(run.image, frontBad, backBad - frontBad, MapNonScraped);
  }
}

// Scraping: the blocks left by trimming, sector by sector.
void scrapePhase(Run& run, const std::vector<MapSpan>& spans) {
  beginPhase(run, ImageScraping, 1);
  for (const MapBlock& block : blocksOf(run, spans, MapNonScraped)) {
    uint64_t end = block.pos + block.size;
    for (uint64_t pos = block.pos; pos < end; pos = std::min(end, alignUp(pos + 1, run.unit)))
      if (readSector(run, pos, end) < 0) return;
  }
}

// Retrying: every bad sector once a pass, the passes in turn forwards and backwards.
void retryPhase(Run& run, const std::vector<MapSpan>& spans, int passes) {
  for (int pass = 1; pass <= passes && !run.stop; ++pass) {
    beginPhase(run, ImageRetrying, pass);
    // Collected anew from the map in each pass, so sectors that an earlier pass recovered drop
    // out. With retries at 0 the loop does not run.
    std::vector<uint64_t> sectors;
    for (const MapBlock& block : blocksOf(run, spans, MapBadSector)) {
      uint64_t end = block.pos + block.size;
      for (uint64_t pos = block.pos; pos < end; pos = std::min(end, alignUp(pos + 1, run.unit)))
        sectors.push_back(pos);
    }
    if (pass % 2 == 0) std::reverse(sectors.begin(), sectors.end());
    for (uint64_t pos : sectors) {
      // Only the positions were kept, so the end is worked out again; it is cut at the device's
      // size when that is not a multiple of the unit.
      uint64_t end = std::min(alignUp(pos + 1, run.unit), run.plan->deviceSize);
      if (readSector(run, pos, end) < 0) return;
    }
  }
}

void imageArea(Run& run, ImageArea area, const ImageOptions& options) {
  const std::vector<MapSpan>& spans = run.plan->areas[area];
  run.state.area = area;
  run.state.areaBytes = spanBytes(spans);
  run.state.areaRescued = 0;
  // Counts what the image already held before this area began; readOnce adds to it from there.
  inspectThroughMap(run.image, [&](const ImageMap& map) {
    for (const MapSpan& span : spans)
      map.forEach(span.pos, span.end, [&](const MapBlock& block) {
        if (block.status == MapFinished) run.state.areaRescued += block.size;
      });
  });
  // The first pass takes the readable parts quickly and leaves gaps; the second, without skipping,
  // tries each gap, so trimming finds failures marked instead of blocks not tried.
  copyPass(run, spans, true, 1);
  if (!run.stop) copyPass(run, spans, false, 2);
  if (!run.stop) trimPhase(run, spans);
  if (!run.stop) scrapePhase(run, spans);
  if (!run.stop) retryPhase(run, spans, options.retries);
}

}  // namespace

void setImageView(const ImageView* view) {
  gView = view;
}

// Compares figures that reportImage fills in, so the report must have been filled first. An area
// of no bytes counts as whole.
bool ImageReport::whole(ImageArea lastArea) const {
  for (int area = 0; area <= lastArea; ++area)
    if (areas[area].rescued != areas[area].bytes) return false;
  return true;
}

// Without an image the full size of the areas is returned. Each area is added before its finished
// blocks are taken off, as the total is unsigned.
uint64_t bytesToImage(const ImagePlan& plan, ImageArea lastArea) {
  ThroughImage* image = throughImage();
  uint64_t total = 0;
  for (int area = 0; area <= lastArea; ++area) {
    total += spanBytes(plan.areas[area]);
    if (!image) continue;
    inspectThroughMap(image, [&](const ImageMap& map) {
      for (const MapSpan& span : plan.areas[area])
        map.forEach(span.pos, span.end, [&](const MapBlock& block) {
          if (block.status == MapFinished) total -= block.size;
        });
    });
  }
  return total;
}

// All figures come from one inspection of the map, so they describe the same moment. Without an
// image the report is left as it was; the flags such as done are not touched.
void reportImage(const ImagePlan& plan, const std::vector<PlannedFile>& files,
                 ImageReport* report) {
  ThroughImage* image = throughImage();
  if (!image) return;
  inspectThroughMap(image, [&](const ImageMap& map) {
    for (int area = 0; area < AreaCount; ++area) {
      AreaReport& part = report->areas[area];
      // Reset first, so that a second call on the same report does not add to the old sums.
      part = AreaReport{};
      for (const MapSpan& span : plan.areas[area]) {
        map.forEach(span.pos, span.end, [&](const MapBlock& block) {
          part.bytes += block.size;
          if (block.status == MapFinished) {
            part.rescued += block.size;
          } else if (block.status == MapNonTried) {
            part.notTried += block.size;
          } else {
            part.unreadable += block.size;
          }
        });
      }
    }
    report->missing.clear();
    for (const PlannedFile& file : files) {
      // Counts each status except finished, blocks not tried included; a file with nothing missing
      // gets no entry.
      uint64_t missing = 0;
      for (const MapSpan& span : file.spans)
        map.forEach(span.pos, span.end, [&](const MapBlock& block) {
          if (block.status != MapFinished) missing += block.size;
        });
      if (missing > 0) report->missing.push_back({file.node, missing});
    }
  });
}

void runImager(const ImagePlan& plan, const std::vector<PlannedFile>& files,
               const ImageOptions& options, ImageReport* report) {
  *report = ImageReport{};
  // Lives on this function's stack, so gRun and the callback that uses it must be taken away
  // before the function returns.
  Run run;
  run.image = throughImage();
  run.plan = &plan;
  run.report = report;
  if (!run.image) {
    report->failed = true;
    return;
  }
  run.unit = std::max<uint32_t>(recorderDisk.readUnit, SectorSize);
  run.scratch.resize(CopyRead);
  // On a device of 10^12 bytes with a unit of 512 the smallest skip is 10,000,384 bytes and the
  // largest 10^10, one hundredth of the device. On one of 10^9 bytes the hundred-thousandth is
  // just 10,000, so 64 KiB applies.
  run.minSkip = alignUp(std::max<uint64_t>(MinSkip, plan.deviceSize / 100000), run.unit);
  run.maxSkip = std::max(run.minSkip, alignUp(plan.deviceSize / 100, run.unit));
  run.todo = bytesToImage(plan, options.lastArea);
  // lastGood starts at the present tick, so the time since the last good read counts from the
  // start of the run.
  run.started = run.lastGood = run.rateTick = sys.tickCount();
  gRun = &run;
  setReadWaitAnswer(answerWhileReading);
  for (int area = 0; area <= options.lastArea && !run.stop; ++area)
    imageArea(run, static_cast<ImageArea>(area), options);
  setReadWaitAnswer(nullptr);
  gRun = nullptr;
  // Done means that the phases ran to their end, not that every byte was read; bad sectors may
  // remain.
  report->done = !run.stop;
  if (report->done) {
    bool untouched = false;
    inspectThroughMap(run.image, [&](const ImageMap& map) {
      // Looks at the whole device, not just the areas asked for: after a run that ended at an
      // early area, the later ones are still not tried. Bad sectors alone do not count as work
      // left.
      untouched = map.bytes(MapNonTried) + map.bytes(MapNonTrimmed) + map.bytes(MapNonScraped) > 0;
    });
    // A map of which nothing is left to do is finished; else the next run starts afresh.
    if (untouched) {
      setThroughPhase(run.image, 0, PhaseCopying, 1,
                      "Copying non-tried blocks... Pass 1 (forwards)");
    } else {
      setThroughPhase(run.image, 0, PhaseFinished, 1, "Finished");
    }
  } else if (report->aborted) {
    char text[80];
    // Records the phase, pass and position of the read at which the user stopped.
    setThroughPhase(run.image, run.state.position, phaseMark(run.state.phase), run.state.pass,
                    phaseStatus(run.state.phase, run.state.pass, text, sizeof text));
  }
  show(run, true);
  // Also reached after a stop or an abort, so the report tells what the image holds however the
  // work ended.
  reportImage(plan, files, report);
}

std::string domainMapText(const ImagePlan& plan, ImageArea lastArea) {
  // Built from the plan alone: finished here means that a block belongs to the domain, whatever
  // the image holds of it.
  ImageMap domain(plan.deviceSize);
  for (int area = 0; area <= lastArea; ++area)
    for (const MapSpan& span : plan.areas[area])
      domain.set(span.pos, span.end - span.pos, MapFinished);
  domain.currentPhase = PhaseFinished;
  return formatImageMap(domain, {"ravelin image --domain-out", mapTimeText(), "Finished"});
}
