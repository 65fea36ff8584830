#pragma once
// The ink information dialog: for each of the four cartridge slots what the
// cartridge's chip says about it (production date, cartridge name, colour
// name, whether it is genuine) and the slot's ink icon. While it is open it
// asks the printer for one slot's chip data after the other ("ii", over a
// command channel of its own) and fills each row from the reply; a slot whose
// reply fails or cannot be read shows the "not available" text and the next
// slot is asked. Cartridge and colour names come from the model data file's
// section "ZUNA", matched by the chip's two ink codes.
//
// Also the parsers of the printer's "@BDC PS" replies (ChipReplies.h): the
// chip data ("ii") that the chip checks read too, and the remaining-ink
// values ("IR") that the status window reads.
#include "ChipReplies.h"
#include "CtrlWnd.h"
#include "DialogBase.h"
#include "QbCmdChnl.h"
#include "WideString.h"
#include "ZunaSlots.h"

class CTraceScope;

// One cartridge entry of the model data file's section "ZUNA".
struct ZunaInfoEntry
{
    WORD wIC1 = 0;
    WORD wIC2 = 0;
    CWideString strName;
};

class CInkInfoDlg : public CDialogBase
{
public:
    // Row fields of a slot.
    enum RowField
    {
        kFieldDate,
        kFieldCartridge,
        kFieldColor,
        kFieldGenuine,
        kFieldCount
    };

    CInkInfoDlg();
    // A channel still open is stopped and deleted with the object.
    ~CInkInfoDlg() override;

    using CDialogBase::DoModal;
    // One run of the dialog for a printer: dataFile is the model data file
    // (the "ZUNA" names), inkCodes the four ink code words of the last
    // status (not owned, may be null; kept for the run), logoValue -1 to
    // judge each cartridge by its chip's logo text, else a logo result whose
    // test judges them. Returns the dialog's result (IDCANCEL when closed, -1
    // when the template cannot be loaded).
    virtual INT_PTR DoModal(LPCWSTR dataFile, LPCWSTR printer, const WORD* inkCodes, int logoValue);
    // The same with the logo value of the last run (-1 at construction).
    virtual INT_PTR DoModal(LPCWSTR dataFile, LPCWSTR printer, const WORD* inkCodes);
    void OnAttach(HWND window) override;

    // True while DoModal runs (the status window opens no second dialog and
    // sets icons only then).
    bool IsRunning() const { return m_nRunning != 0; }

    // Shows the slots' ink icons for four ink code words (the status's), once
    // per run: 1 set now or before; 0 not (null codes clear the "set" state so
    // a later call can set them; no resource library or no window).
    int SetInkIcon(const WORD* inkCodes);

    // ParseChipDataReply (ChipReplies.h), tracing the step that rejected a
    // recognised reply.
    static int AnalyzeInfomationData(const BYTE* reply, int length, ZunaChipInfo* records, int slot);
    // ParseIRReply (ChipReplies.h).
    static int AnalyzeIRData(const BYTE* reply, int length, int* value1, int* value2);
    // Reads the entry key of the section "ZUNA" of the model data file: 1
    // with entry filled, 0 when the key is missing or empty.
    static int GetInfoFileZUNAData(LPCWSTR dataFile, LPCWSTR key, ZunaInfoEntry* entry);
    // The cartridge and colour names of a chip's ink codes from the "ZUNA"
    // entries BLACKnn, then COLORnn (numbered from 00; the first missing key
    // ends a family; a match among the COLOR keys wins). Left as they were
    // when no entry matches.
    static void FindNames(LPCWSTR dataFile, WORD ic1, WORD ic2, CWideString& cartridge, CWideString& color);
    // The icon id for an ink code word; 0 for none.
    static int InkIconId(WORD inkCode);

    // Fills rows: -1 every row with the "not available" text, 0 the current
    // slot's row with it, 1 the current slot's row from its chip data (only
    // after its reply was taken).
    void CheckLOGOflagErr(int mode);

    // The chip data of a slot as the last reply left it.
    const ZunaChipInfo& ChipInfo(int slot) const { return m_chips[slot & 3]; }

protected:
    BOOL OnInitDialog() override;
    // IDCANCEL closes as WM_CLOSE does.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    // Stops the requests and ends with IDCANCEL.
    INT_PTR OnClose() override;
    // The command channel's replies.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnQbSendRev(WPARAM wParam, LPARAM lParam);
    // Opens the command channel and asks for slot 0; false on any failure.
    bool StartRequests(CTraceScope& trace);
    // Cancels a waiting receive, ends the channel's worker, closes and
    // deletes the channel (CCmdChannelPtr).
    void CloseCommandChannel();
    void SetRowText(int slot, int field, LPCWSTR text);
    void FillRowWithNone(int slot);

    CWideString m_strDataFile;
    CWideString m_strPrinter;
    CCmdChannelPtr m_pChannel; // from OnInitDialog to the dialog's close
    int m_nRunning = 0;
    int m_nRequestState = 0; // 0 none, 1 a request is outstanding, 2 a reply was taken or all done
    int m_nCurrentSlot = 0;  // 0 to 3; 4 after the last
    ZunaChipInfo m_chips[kZunaSlotCount];
    int m_nIconsSet = 0;
    const WORD* m_pInkCodes = nullptr; // not owned: the caller's four words, may be null
    CCtrlWnd m_rows[kZunaSlotCount][kFieldCount];
    int m_nLogoValue = -1;
};
