#pragma once
// The genuine-cartridge check: does any of a printer's four ink cartridges
// fail the chip logo check? It finds the printer's driver, port and model,
// loads the driver's resource and bitmap libraries, reads the chip state in
// a hidden dialog (CArdelWaitDlg: the status check, and the chip-data check
// when the status carries no logo result) and, when asked to, shows the
// non-genuine warning of the user's country. The answer is a result record
// and a detail record with one entry per cartridge slot.
//
// The check works on a printer information, model settings and default
// modules of its own, which only the code on its thread reads while it runs
// (CPrinterContext, CDefaultModulesScope); what other threads of the host
// read is never touched, so checks, windows and polling runs for other
// printers can run beside it, and so can other checks.
#include "ModelessDlgBase.h"
#include "ExportRecords.h"
#include "WideString.h"
#include "ZunaSlots.h"

// The result record (GenuineResult) and the detail record (GenuineDetail,
// one GenuineDetailEntry per slot) are declared with the exports.
static_assert(kZunaSlotCount == sizeof(GenuineDetail::entries) / sizeof(GenuineDetailEntry), "one entry per slot");
static_assert(sizeof(GenuineDetailEntry) == 8, "detail entries are 8 bytes");
static_assert(sizeof(GenuineDetail) == (sizeof(void*) == 8 ? 44 : 40), "the detail record is 44 (40) bytes");

constexpr DWORD kGenuineDetailSize = sizeof(GenuineDetail);

// Results of the genuine-cartridge check (0 success).
constexpr int kGenuineNoRegistryAccess = -1; // the driver's registry-access library is not available
constexpr int kGenuineNoPrinter = -50;       // no printer name
constexpr int kGenuineNoSizeField = -51;     // the detail size is null
constexpr int kGenuineNoDriver = -52;        // the printer's driver is not found
constexpr int kGenuineNoPort = -53;          // its port is not found
constexpr int kGenuineNoLibraries = -55;     // no resource or bitmap library
// The detail buffer is too small (or a record pointer is null): the size
// needed is written back.
constexpr int ZUNA_ERR_BUFFSIZE = -62;
constexpr int kGenuineStatusCheckFailed = -63; // the status check failed
constexpr int kGenuineNoSlot = -64;            // the RC code selects no slot
constexpr int kGenuineChipCheckFailed = -65;   // the chip-data check failed
// The check was ended from outside before its end.
constexpr int kGenuineCheckInterrupted = -99;

class CCheckGenuineCartridge
{
public:
    // 0 with both records filled, else one of the results above:
    // ZUNA_ERR_BUFFSIZE with *detailSize set to kGenuineDetailSize;
    // kGenuineCheckInterrupted when the thread's quit came, or a dialog
    // around the check ended (a warning open then counts as not answered);
    // or a negative result of the model check as it came (-1 for another
    // model).
    // showDialogs 1: a flagged cartridge is warned about (the user's answer
    // in the result record).
    static int ProcMain(LPCWSTR printer, GenuineResult* result, BYTE* detail, DWORD* detailSize, int showDialogs);
};

// The hidden dialog that runs the chip checks for the genuine-cartridge
// check. Without a window (no template) it runs the same steps directly and
// shows no warning.
class CArdelWaitDlg : public CModelessDlgBase
{
public:
    CArdelWaitDlg();
    ~CArdelWaitDlg() override;

    // Runs the check for the printer; afterwards Error() and the fields below
    // hold its outcome. Returns 1.
    int DoModal(LPCWSTR printer);
    void SetShowDialogs(int show) { m_nShowDialogs = show; }
    // The printer's model data file (regional warnings, chip data) and its
    // driver key (the warning's help file).
    void SetPrinterFiles(LPCWSTR dataFile, LPCWSTR driverKey);

    int Error() const { return m_nError; }
    int LogoError() const { return m_nLogoError; }
    int WarningResult() const { return m_nWarningResult; }
    const GenuineDetailEntry& Entry(int slot) const { return m_entries[slot & 3]; }
    int ShowDialogs() const { return m_nShowDialogs; }

private:
    void Initialize();
    // Runs the check in the window (ends it when the check fails).
    BOOL OnInitDialog() override;
    // The check; false when it failed.
    BOOL StartCheck();
    void DispError(const int flags[kZunaSlotCount]);
    void End(int code);

    int m_nLogoError = 0;
    int m_nWarningResult = 1;
    GenuineDetailEntry m_entries[kZunaSlotCount] = {};
    int m_nError = 0;
    int m_nEnded = 0;
    CWideString m_strPrinter;
    CWideString m_strDataFile;
    CWideString m_strDriverKey;
    int m_nShowDialogs = 1;
    bool m_bWindowMade = false;
};
