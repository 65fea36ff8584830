#pragma once
// An interpreted printer status: the decoded reply, its status row and
// category row, and the trouble-shooting choice. Made only by
// CStatusInfo::CreateStatusObject; the caller deletes it. It keeps no pointer
// into the reply it was made from.
#include "ObjectBase.h"
#include "StatusTables.h"
#include "WideString.h"

// A decoded status reply. InitStatusBuffer gives the values that mean "not
// reported"; the decoders fill what the reply holds.
struct StatusBuffer
{
    static constexpr int MaxInks = 10;
    static constexpr int MaxWarnings = 31;
    static constexpr int JobNameBytes = 33;   // 32 kept, always terminated
    static constexpr int ChipFieldBytes = 20;

    BYTE bStatusCode;                     // 0xFF none
    BYTE bErrorCode;                      // 0xFF none reported
    BYTE bInkCount;
    BYTE bInkLevel[MaxInks];              // percent; 0xFD, 0xFE, 0xFF special states
    BYTE bCartridgeCount;                 // the "@BDC ST" form may report up to 20 codes:
    WORD wCartridgeInkCode[MaxInks];      // the eleventh onwards go to the colour codes
    WORD wCartridgeColorCode[MaxInks];
    DWORD dwInkConditionMask;             // CStatusInfo::GetInkConditionBits
    DWORD dwWarningMask;                  // CStatusInfo::GetWarningBits
    BYTE bWarningCount;
    BYTE bWarningCode[MaxWarnings];       // in reply order
    BYTE bReserved1;
    WORD wReserved2;                      // 0xFFFF
    BYTE bRcByte;                         // 0xFF none
    DWORD dwCancelRequest;                // 1: the printer asks to cancel the print data
    DWORD dwJobID;
    BYTE szJobName[JobNameBytes];
    DWORD dwReserved3;
    DWORD dwReserved4;                    // 2
    int nLogoResult;                      // -1 none
    int nRcCode;                          // -1 none
    DWORD dwChipFieldLength;              // length as the reply declares it
    BYTE bChipField[ChipFieldBytes];      // its first 20 bytes; 0xFF each when none
    BYTE bExtra[MaxInks];                 // fourth byte of 4-byte ink entries; 0xFF none
    BYTE bReserved5;
    BYTE bReserved6[MaxInks];             // 0xFF each
};

// Sets every field to its "not reported" value.
void InitStatusBuffer(StatusBuffer& buffer);

// What the status window offers for trouble-shooting a status.
struct TroubleDialogInfo
{
    DWORD dwType = 0;            // 0 none; 2 page in the resource library; 3 to 6 utility calls
    CWideString strText;
    HRSRC hResource = nullptr;   // the page's resource for type 2
    WORD wParameter = 0;
};

class CPrinterStatus : public CObjectBase
{
public:
    ~CPrinterStatus() override;
    CPrinterStatus(const CPrinterStatus&) = delete;
    CPrinterStatus& operator=(const CPrinterStatus&) = delete;

    // The status row's values (after the button adjustments).
    int GetRealStatusNo() const { return m_statusInfo.nStatusNo; }
    int GetSimpleStatusNo() const { return m_statusInfo.nSimpleStatusNo; }
    int GetNotifyClass() const { return m_statusInfo.nNotifyClass; }
    int GetSoundId() const { return m_statusInfo.nSoundId; }
    int GetMainButtonId() const { return m_statusInfo.nMainButtonId; }
    int GetSubButtonId() const { return m_statusInfo.nSubButtonId; }
    const StatusInfoEntry& GetStatusInfo() const { return m_statusInfo; }
    const StatusCategoryEntry& GetCategory() const { return m_category; }
    const TroubleDialogInfo& GetTroubleInfo() const { return m_troubleInfo; }
    DWORD GetOptionValue() const { return m_dwOption; }

    // False for "hbm" replies, for channels without a reply form and for
    // statuses made without a reply; the buffer is all zero then.
    bool HasStatusBuffer() const { return m_bHasBuffer != 0; }
    // 1 and a copy of the whole buffer; 0 (out untouched) when there is none.
    int GetStatusBuffer(StatusBuffer* out) const;
    // Job id and cancel request of the buffer (0 without one).
    DWORD GetStatusJobID() const { return m_buffer.dwJobID; }
    DWORD GetCancelRequest() const { return m_buffer.dwCancelRequest; }

private:
    friend class CStatusInfo;
    // buffer: null when the status has none.
    CPrinterStatus(const StatusBuffer* buffer, const StatusInfoEntry& statusInfo,
                   const StatusCategoryEntry& category, const TroubleDialogInfo& troubleInfo, DWORD option);

    DWORD m_bHasBuffer;
    StatusBuffer m_buffer;
    StatusInfoEntry m_statusInfo;
    StatusCategoryEntry m_category;
    TroubleDialogInfo m_troubleInfo;
    DWORD m_dwOption;
};
