// Placeholder of the recording database: no database.
#include "catalogue/recording_db.h"

RecordingTable recordingTable;
TitleTable titleTable;
int dbLayout = -1;

int loadRecordingDatabase() {
  return 0;
}
int reloadRecordingDatabase() {
  return 0;
}
void releaseRecordingDatabase() {}
void resetRecordingWarnings() {}
int matchRecording(const char*, NodeInfo*) {
  return -1;
}
void checkChain(NodeInfo*) {}
ChainCapacity chainCapacity(uint32_t) {
  return {false, 0};
}
