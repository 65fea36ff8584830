#pragma once
// The job block that a caller may hand to PrMonitoringStart: whether it
// describes a print-to-file job, and that job's Windows job id.
#include "CopyDataBlock.h"
#include "WideString.h"
#include <windows.h>

// 1 when the flag list holds a 7 and a job-id entry (type 10) was seen; 0
// otherwise, also for a null block, a block whose size is 0 or that does not
// copy. jobId gets the last job-id entry's number (0 when there was none or
// its data did not lie inside the block). Nothing outside the block's own
// size is read.
int IsPrintingPortFile(const void* block, DWORD* jobId);

// Hands a print-to-file job to a progress meter of the printer that settles
// every wait reason of the job by itself, and returns at once: the meter
// stays with the job on a thread of its own until the job ends, the
// interface says it is gone, or an hour (scaled) has passed. 1 when the job
// was handed over; 0 when the meter could not be set up.
int WaitForPrintingCompletion(LPCWSTR printer, LPCWSTR port, DWORD jobId);

// Readers of a copied job block (JobBlockReader.cpp); nothing outside the
// copy is read.
// True when the block's flag list holds the flag.
bool JobBlockHasFlag(const CCopyDataBlock& block, BYTE flag);
// True when the entry table holds an entry of the type; text is the data of
// the last such entry as wide text (empty when it has no data, its data lies
// outside the block or the entry lies outside the entry table).
bool JobBlockEntryText(const CCopyDataBlock& block, DWORD type, CWideString& text);
