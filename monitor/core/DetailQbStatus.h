#pragma once
// The status window's polling thread. Every few seconds it decides whether
// the printer is printing (the print side's file mapping "T_IKWS_" + name
// exists), checks the printer's model once, and then either takes the status
// reply that the printing side stored in the printer's per-user entry or
// reads the printer itself and stores the reply there; it posts the outcome
// of every check to its window (WM_RESULT_QBDEVICEID, WM_RESULT_QBSTCHANNEL,
// WM_RESULT_QBSTATUS). Checks come every second while printing, else every
// local or network interval.
#include "QbStatChannel.h"
#include "WideString.h"

// Results of CDetailQbStatus::CheckComStatus: the stored communication state.
constexpr int kComCheckFresh = 1;        // a fresh reply
constexpr int kComCheckTaken = 0;        // taken already
constexpr int kComCheckReadFailed = -1;  // the last read failed (status 21)
constexpr int kComCheckNoChannel = -2;   // no channel (status 16)
constexpr int kComCheckReadFailed2 = -3; // the last read failed (status 22)
constexpr int kComCheckOffline = -4;     // printer offline (status 59)
// Results of CDetailQbStatus::CheckModelIDFromQBAPI. Both kinds reach the
// window as WM_RESULT_QBDEVICEID; another model has the value of
// kComCheckNoChannel there.
constexpr int kModelCheckSame = 1;        // the device ID's model is the model ID
constexpr int kModelCheckNoModel = -1;    // no model in the device ID
constexpr int kModelCheckOtherModel = -2; // another model

class CDetailQbStatus : public CQbStatChannel
{
public:
    CDetailQbStatus(int kind, LPCWSTR name);
    ~CDetailQbStatus() override;

    // Each non-null text replaces its field; the mapping name becomes
    // "T_IKWS_" + suffix (backslashes as "/"). 1 set; 0 refused while a
    // worker is wanted.
    int Initialize(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR suffix);

    // Printing: 1 when the stored reply can be read from the printer's entry
    // (the window reads it itself), else -1. Not printing: reads the printer
    // and stores the reply in its entry: 1 stored; 0 no reply yet, or the
    // entry could not be made or written; -1 failure; -2 busy or no memory.
    int GetPrinterStatus() override;
    // The status channels of the reply forms: 4, 0x10000005, 0x10010003,
    // 0x10000003, 0x02000001, then 0.
    DWORD EnumChannel(int index) override;

    // The stored communication state as a check result (kComCheck*).
    int CheckComStatus();
    // The device ID's model against the model ID, ASCII case ignored
    // (kModelCheck*).
    int CheckModelIDFromQBAPI();
    // Seconds until the next check: 1 while printing; the network interval
    // on a network channel; else the local interval.
    DWORD GetCheckInterval();

    // The printing flag; the window may set it (its next read then takes the
    // stored reply).
    BOOL IsPrinting() const { return m_lPrinting != 0; }
    void SetPrinting(BOOL printing) { InterlockedExchange(&m_lPrinting, printing ? 1 : 0); }
    // Periods in seconds (5 and 30 unless set).
    void SetLocalInterval(DWORD seconds) { InterlockedExchange(&m_lLocalInterval, static_cast<LONG>(seconds)); }
    void SetNetworkInterval(DWORD seconds) { InterlockedExchange(&m_lNetworkInterval, static_cast<LONG>(seconds)); }
    DWORD LocalInterval() const { return static_cast<DWORD>(m_lLocalInterval); }
    DWORD NetworkInterval() const { return static_cast<DWORD>(m_lNetworkInterval); }
    const CWideString& MappingName() const { return m_strMapping; }

protected:
    void QbStatusThreadMain() override;

private:
    // One check; false when the worker is to leave.
    bool RunCheck(CTraceScope& trace, bool& modelConfirmed);
    // The print side's mapping exists (opened for reading only; a mapping
    // this user may not open exists all the same).
    bool TestPrinting() const;
    void Post(UINT message, int result);
    int ReadStoredStatus(CTraceScope& trace);
    int ReadAndStoreStatus(CTraceScope& trace);

    volatile LONG m_lPrinting = 0;
    CWideString m_strModelId;
    CWideString m_strPrinter;
    CWideString m_strPort;
    CWideString m_strMapping;
    volatile LONG m_lLocalInterval = 5;
    volatile LONG m_lNetworkInterval = 30;
};
