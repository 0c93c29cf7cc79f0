// A trace view that keeps its lines in memory, for front ends without a trace window.
#pragma once

#include "base/trace.h"

const TraceView* traceListView();
void clearTraceList();
