#pragma once
// Decoder of printers' status replies and owner of the status tables: turns a
// reply (or a known condition) into a CPrinterStatus.
//
// A reply is outside input. The decoders read only the bytes [reply,
// reply + length) and fail the reply, rather than guess, when a field or
// entry does not fit in it or in the buffer.
#include "PrinterStatus.h"
#include "StatusNumbers.h"

class CStatusInfo : public CObjectBase
{
public:
    // Communication errors (kStatusCommunicationError); 22 is one too.
    static constexpr int COMMUNICATION_ERROR = kStatusCommunicationError;

    CStatusInfo() = default;
    ~CStatusInfo() override;

    // Path of the model data file (null or empty: no trouble-shooting choice).
    // Always 1.
    int Initialize(LPCWSTR dataFile);
    // The path that Initialize kept (empty when none).
    LPCWSTR DataFile() const { return m_strDataFile; }

    // A new status object for a reply of the channel (reply null: none) or for
    // a forced status number (0: none). Null when the reply does not decode
    // or the number has no row. forceButtons and option adjust the buttons
    // as for channels other than the local one; option is kept in the object.
    // The offline status looks at the queue of the printer of the thread's printer information (CurrentBaseInfo).
    CPrinterStatus* CreateStatusObject(DWORD channel, const BYTE* reply, int length, int forcedStatusNo,
                                       BOOL forceButtons, DWORD option);

    // TRUE when the printer is set to work offline.
    static BOOL CheckPrinterOffline(LPCWSTR printer);

    // Row of StatusInfoTable for the reply kind and status number; -1 when
    // none (the end row answers only kind 0 with number -1).
    static int SearchStatusInfo(int kind, int statusNo);
    // Status number of a decoded reply by StatusCodeTable; 0 when no row fits.
    static int GetStatusNo(const StatusBuffer& buffer);

    // Decoders of the "@BDC" replies: 1 decoded into buffer, 0 failed.
    // ConvertStatusInfo initialises the buffer and picks the form.
    static int ConvertStatusInfo(const BYTE* reply, int length, StatusBuffer& buffer);
    static int ConvertBinaryStatus(const BYTE* reply, int length, StatusBuffer& buffer);
    static int ConvertAsciiStatus(const BYTE* reply, int length, StatusBuffer& buffer);
    // Status number of an "hbm" reply: 1 found, 0 failed.
    static int ConvertHbmStatus(const BYTE* reply, int length, int& statusNo);

    // Ink-condition mask of the inks the model has (inkColorNum, at most 8)
    // and the reply reports.
    static DWORD GetInkConditionBits(const StatusBuffer& buffer, int inkColorNum);
    // Warning mask of the buffer's warning codes.
    static DWORD GetWarningBits(const StatusBuffer& buffer);

private:
    void SetTroubleDialogInfo(const StatusInfoEntry& statusInfo, TroubleDialogInfo& info) const;
    bool HasQueuedJobs() const;

    CWideString m_strDataFile;
};
