// The imager: the recorder disk read into the image it is worked through
// (disk/mapped_drive.h), area by area in the plan's order of value (image/image_plan.h),
// each area done before the next starts, and within an area in GNU ddrescue's phases:
// copying in large reads that skip ahead past a read error or a slow read (the skip
// doubling while the trouble goes on) and a second pass over what was skipped; trimming
// the edges of the failed blocks sector by sector; scraping them sector by sector;
// retrying the bad sectors. No sector is read twice within a run except by those last
// three. The map says after every read what the image holds, and is saved at least every
// 30 seconds, at an Abort and at the end. A disk that stops answering (DeadRun) ends the
// work. Progress goes to a view; the work runs on the caller's thread, one read at a
// time, so a front end may run it on a thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_plan.h"

enum ImagePhase { ImageCopying, ImageTrimming, ImageScraping, ImageRetrying };

// The names of an area and of a phase in the catalogue's language.
const char* imageAreaText(ImageArea area);
const char* imagePhaseText(ImagePhase phase);

// What a long rescue shows.
struct ImageProgressState {
  ImageArea area = AreaMetadata;
  ImagePhase phase = ImageCopying;
  int pass = 1;
  uint64_t position = 0;       // of the read in hand
  uint64_t areaBytes = 0;      // the area's size
  uint64_t areaRescued = 0;    // of it in the image
  uint64_t rescued = 0;        // of the whole device in the image
  uint64_t badBytes = 0;       // bad sectors ("-") of the whole device
  uint32_t badAreas = 0;       // their blocks
  uint64_t failedBytes = 0;    // failed and not trimmed or scraped yet ("*" and "/")
  double rate = 0;             // bytes a second over the last second and more
  double averageRate = 0;      // bytes a second over the run
  uint32_t sinceGoodRead = 0;  // milliseconds since the last read that gave bytes
  int64_t remaining = -1;      // seconds left of the areas asked for (-1: not known)
};

struct ImageView {
  // The state after a read, at most a few times a second and at each change of phase.
  void (*progress)(const ImageProgressState& state);
  // Lets the front end take the user's Abort: -1 stops the work.
  int (*pump)();
};
// The view in use; nullptr shows nothing and never stops.
void setImageView(const ImageView* view);

struct ImageOptions {
  ImageArea lastArea = AreaRest;  // --only: the work ends after this area
  int retries = 0;                // retry passes over the bad sectors
};

// What the image holds of an area.
struct AreaReport {
  uint64_t bytes = 0;
  uint64_t rescued = 0;
  uint64_t unreadable = 0;  // tried and not read ("*", "/", "-")
  uint64_t notTried = 0;
};

// A recording or file of area 2 with bytes not in the image.
struct MissingFile {
  int node = -1;
  uint64_t missing = 0;  // bytes of its clusters not in the image
};

struct ImageReport {
  bool done = false;     // every phase of every area asked for ran to its end
  bool aborted = false;  // the user stopped the work
  bool stopped = false;  // the disk stopped answering (told)
  bool failed = false;   // the image could not be written (told)
  AreaReport areas[AreaCount];
  std::vector<MissingFile> missing;

  // Every byte of the areas asked for is in the image.
  bool whole(ImageArea lastArea) const;
};

// Images the open disk through the image it is worked through, following plan.
// files are area 2's files (for the report). Tells the disk that stopped answering and
// an image that could not be written; an Abort is silent.
void runImager(const ImagePlan& plan, const std::vector<PlannedFile>& files,
               const ImageOptions& options, ImageReport* report);

// The report of what the image holds now, without reading anything.
void reportImage(const ImagePlan& plan, const std::vector<PlannedFile>& files, ImageReport* report);

// Bytes of the areas up to lastArea that the image does not hold yet: what the image
// still takes on its volume.
uint64_t bytesToImage(const ImagePlan& plan, ImageArea lastArea);

// A ddrescue domain mapfile: the areas up to lastArea finished, the rest not tried.
std::string domainMapText(const ImagePlan& plan, ImageArea lastArea);
