#pragma once
// The print-job progress library's functions as it exports them (WINAPI, found
// by ordinal), shared by the progress client and the stand-in library.
#include <windows.h>

typedef ULONG_PTR TVMA_HANDLE;

// Ordinals of the progress library's exports.
enum TvmaOrdinal : WORD
{
    kTvmaOrdClose = 4,
    kTvmaOrdTest = 5,
    kTvmaOrdOpen = 53,
    kTvmaOrdGetCurrentJob = 102,
    kTvmaOrdTestJob = 103,
    kTvmaOrdSetJobInfo = 200,
    kTvmaOrdGetJobInfo = 202,
    kTvmaOrdStartProgress = 300,
    kTvmaOrdEndProgress = 301,
};

// Opens the interface of a printer for the job whose Windows job id jobId
// points at; 0 on failure.
typedef TVMA_HANDLE(WINAPI* PFN_TVMA_OPEN)(LPCWSTR printer, LPCWSTR port, DWORD level, DWORD* jobId);
typedef BOOL(WINAPI* PFN_TVMA_HANDLE)(TVMA_HANDLE handle);
typedef DWORD(WINAPI* PFN_TVMA_GETCURRENTJOB)(TVMA_HANDLE handle);
typedef BOOL(WINAPI* PFN_TVMA_JOB)(TVMA_HANDLE handle, DWORD job);
typedef BOOL(WINAPI* PFN_TVMA_SETJOBINFO)(TVMA_HANDLE handle, DWORD job, DWORD info, void* data);
typedef BOOL(WINAPI* PFN_TVMA_GETJOBINFO)(TVMA_HANDLE handle, DWORD job, DWORD info, void* buffer, DWORD size,
                                          DWORD* returned);

// Job information ids.
enum TvmaJobInfo : DWORD
{
    kTvmJobInfoWinJobId = 3,     // get, 4 bytes
    kTvmJobInfoHostInfo = 4,     // get, 34 bytes
    kTvmJobInfoProperties = 21,  // get, 6 bytes
    kTvmJobInfoInkSet = 22,      // get, 64 bytes
    kTvmJobInfoDocument = 23,    // get, 130 bytes
    kTvmJobInfoPaperSource = 24, // get, 130 bytes
    kTvmJobInfoMediaType = 25,   // get, 130 bytes
    kTvmJobInfoPaperSize = 26,   // get, 130 bytes
    TVM_JOBINFO_JOBSTATUS = 101, // get, 4 bytes
    TVM_JOBINFO_SHEETS = 102,    // get, 8 bytes
    TVM_JOBINFO_PROGRESS = 103,  // get, 8 bytes
    kTvmJobInfo104 = 104,        // get, 4 bytes
    TVM_JOBINFO_COMMAND = 201,   // set, 4 bytes
    TVM_JOBINFO_DELREASON = 202, // set, 4 bytes
    kTvmJobInfoWaitFlags = 203,  // get / set, 4 bytes
};

// Job commands (information 201).
enum TvmaCommand : DWORD
{
    TVM_COMMAND_PAUSE = 1,
    TVM_COMMAND_RESUME = 2,
    TVM_COMMAND_DELETE = 3,
    TVM_COMMAND_BKSAVE = 10,
    TVM_COMMAND_CONTIN_MSGON = 11,
    TVM_COMMAND_CONTIN_MSGOFF = 12,
    TVM_COMMAND_CLSAVE = 13,
    TVM_COMMAND_CLCONT_MSGON = 14,
    TVM_COMMAND_CLCONT_MSGOFF = 15,
};
