#pragma once
// A progress meter whose print job waits for the cartridge check (wait
// reason 1), as the status window holds it when it runs the job-wait check:
// the stand-in progress library beside the test program follows interface
// job 7 (Windows job 0x21, which the replaced spooler call reports as
// existing) with the wait flags given. EndJob lets the job leave the
// interface: the meter's worker then tells its notice window.
#include "PgSimControl.h"
#include "ProgressMeter.h"
#include <memory>
#include <string>

class CWaitingMeter
{
public:
    // simName: the stand-in's scenario folder (unique per test program).
    explicit CWaitingMeter(const std::wstring& simName);
    // Ends the meter; the spooler call is given back.
    ~CWaitingMeter();
    CWaitingMeter(const CWaitingMeter&) = delete;
    CWaitingMeter& operator=(const CWaitingMeter&) = delete;

    // A new meter for the printer whose job waits with the flags given (0:
    // it does not wait); true once the meter reports the flags (or, for 0,
    // once it follows the job). Then notice becomes its notice window (the
    // wait reason's own notice went to none).
    bool Start(const std::wstring& printer, DWORD waitFlags, HWND notice = nullptr);
    // The job leaves the interface.
    void EndJob();

    CProgressMeter* Meter() { return m_meter.get(); }
    HWND NoticeWindow();

private:
    CPgSimControl m_sim;
    std::unique_ptr<CProgressMeter> m_meter;
};
