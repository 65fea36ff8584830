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
    static constexpr int JobNameBytes = 33; // 32 kept, always terminated
    static constexpr int ChipFieldBytes = 20;

    BYTE bStatusCode; // 0xFF none
    BYTE bErrorCode;  // 0xFF none reported
    BYTE bInkCount;
    BYTE bInkLevel[MaxInks];         // percent; 0xFD, 0xFE, 0xFF special states
    BYTE bCartridgeCount;            // the "@BDC ST" form may report up to 20 codes:
    WORD wCartridgeInkCode[MaxInks]; // the eleventh onwards go to the colour codes
    WORD wCartridgeColorCode[MaxInks];
    DWORD dwInkConditionMask; // CStatusInfo::GetInkConditionBits
    DWORD dwWarningMask;      // CStatusInfo::GetWarningBits
    BYTE bWarningCount;
    BYTE bWarningCode[MaxWarnings]; // in reply order
    BYTE bReserved1;
    WORD wReserved2;       // 0xFFFF
    BYTE bRcByte;          // 0xFF none
    DWORD dwCancelRequest; // 1: the printer asks to cancel the print data
    DWORD dwJobID;
    BYTE szJobName[JobNameBytes];
    DWORD dwReserved3;
    DWORD dwReserved4;               // 2
    int nLogoResult;                 // -1 none
    int nRcCode;                     // -1 none
    DWORD dwChipFieldLength;         // length as the reply declares it
    BYTE bChipField[ChipFieldBytes]; // its first 20 bytes; 0xFF each when none
    BYTE bExtra[MaxInks];            // fourth byte of 4-byte ink entries; 0xFF none
    BYTE bReserved5;
    BYTE bReserved6[MaxInks]; // 0xFF each
};

// Sets every field to its "not reported" value.
void InitStatusBuffer(StatusBuffer& buffer);

// Kinds of trouble-shooting a status offers (TroubleDialogInfo::dwType).
enum ETroubleShootType : DWORD
{
    TROUBLESHOOT_TYPE_NONE = 0,
    TROUBLESHOOT_TYPE_PAGE = 2,     // a page of the resource library (RT_RCDATA)
    TROUBLESHOOT_TYPE_UTILITY = 3,  // UtInkReplacementW of the utility library
    TROUBLESHOOT_TYPE_WINDOW = 4,   // WndInkReplacementW with the parameter
    TROUBLESHOOT_TYPE_SETUP = 5,    // UtSetupfromIkwW
    TROUBLESHOOT_TYPE_PAPERJAM = 6, // WndMethodPaperJamW
};

// Trouble-shooting page n of the resource library: RT_RCDATA of this id + n.
constexpr int kTroubleShootPageBase = 11010;

// What the status window offers for trouble-shooting a status.
struct TroubleDialogInfo
{
    DWORD dwType = 0; // ETroubleShootType
    CWideString strText;
    HRSRC hResource = nullptr; // the page's resource for type 2
    WORD wParameter = 0;
};

// Colours of the four cartridge slots, ended by a row whose ink code is 0xFF.
struct InkColorEntry
{
    DWORD dwSlot;
    DWORD dwColorCode;
    WORD wInkCode; // the status buffer's cartridge ink code
    WORD wColorCode;
    DWORD dwColorNumber; // what the ink meters and the ink-order features show
};
extern const InkColorEntry InkColorTable[];
// The colour number of an ink code (3 -> 2, 4 -> 3, 5 -> 4, 1 -> 1); 0 for
// any other code.
DWORD ConvertInkColorCode(WORD inkCode);

class CPrinterStatus : public CObjectBase
{
public:
    ~CPrinterStatus() override;
    CPrinterStatus(const CPrinterStatus&) = delete;
    CPrinterStatus& operator=(const CPrinterStatus&) = delete;

    // A copy of the whole status (null when memory runs out); the caller
    // deletes it.
    CPrinterStatus* Clone() const;
    // Whether other holds the same: the same reply read (buffer and levels),
    // status row, category, trouble-shooting choice and option.
    bool IsSameAs(const CPrinterStatus& other) const;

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

    // The trouble-shooting record copied into out (when given); its type.
    DWORD GetTroubleDialogInfo(TroubleDialogInfo* out) const;
    // The row's detail message from the default string module; the messages
    // about cartridges name the flagged ones (one per line, names from
    // ResourceModule() and the driver data file of the thread's printer information's printer).
    // Its length; 0, out empty, when the string is missing.
    int GetDetailMessage(CWideString& out) const;
    // The same for a detail message id and a buffer's masks and ink codes.
    static int GetDetailMessage(int messageId, const StatusBuffer& buffer, CWideString& out);

    // The ink-status part of an ordering address for the levels of a buffer
    // (its first four inks; "NA" for the others); empty for a null buffer or
    // when the model does not enable it. header adds the model's address
    // header in front.
    static CWideString GetInkStatusURL(const StatusBuffer* buffer, BOOL header);
    // The same for four levels of which the first count were reported; a
    // level whose low byte is 0xFC to 0xFF, or past count, is "NA".
    static CWideString GetInkStatusURL(const int levels[4], int count, BOOL header);

    // TRUE when the spooler's job of that id on the printer (else the port)
    // has a data type containing "EMF"; FALSE on any failure.
    static BOOL IsEMFSpool(DWORD jobId, LPCWSTR printer, LPCWSTR port);

private:
    friend class CStatusInfo;
    // buffer: null when the status has none.
    CPrinterStatus(const StatusBuffer* buffer, const StatusInfoEntry& statusInfo, const StatusCategoryEntry& category,
                   const TroubleDialogInfo& troubleInfo, DWORD option);

    DWORD m_bHasBuffer;
    StatusBuffer m_buffer;
    StatusInfoEntry m_statusInfo;
    StatusCategoryEntry m_category;
    TroubleDialogInfo m_troubleInfo;
    DWORD m_dwOption;
};
