#pragma once
// Which generation (1 to 4) of the bidirectional communication library a
// printer's driver uses, whether a port is shared through that library's
// request router, and whether the status agent that comes with it allows
// monitoring. Made per question: the generation is judged once when the
// object is made.
#include "ObjectBase.h"
#include "WideString.h"
#include <windows.h>

// Machine-wide keys of the communication library and its status agent.
extern const wchar_t kRequestRouterKey[]; // "Software\Torva\QBPrinter\QBRequestRouter"
extern const wchar_t kSKeeperKey[];       // "Software\Torva\QBPrinter\SKeeper"
extern const wchar_t kSKeeper2Key[];      // "Software\Torva\QBPrinter\SKeeper2"
extern const wchar_t kSKeeper4Key[];      // "Software\Torva\QBPrinter4\SKeeper4"

class CCheckBid : public CObjectBase
{
public:
    // Stores both names (and writes them to the simple log), then judges the
    // generation.
    CCheckBid(LPCWSTR driver, LPCWSTR printer);
    ~CCheckBid() override = default;

    // 1 with an empty name; else by the driver value "QBAPI_VERSION" (4 and
    // above 4, 3, 2, others 1) or, when that is 0, by the driver value
    // "QBAPI32": 4, 3 or 2 when it contains "QBAPI4", "QBAPI3" or "QBAPI2"
    // (case counts), else 1.
    void JudgementBiDirectionalModule(LPCWSTR driver, LPCWSTR printer);
    int Generation() const { return m_nVersion; }

    // True when a value "QBP" + two digits of the request router's key
    // reads "SHARE" (case ignored).
    BOOL IsSharedPort() const;

    // By generation: 4 the status agent's state through its control library
    // (1 or 2 allow), else the SKeeper4 key's "AllowMonitoring"; 3 never; 2
    // the SKeeper2 key's "AllowMonitoring" is not 0; 1 the SKeeper key
    // exists. Non-zero means allowed.
    BOOL IsMonitoringAllowed() const;

private:
    int m_nVersion = 1;
    CWideString m_strDriverName;
    CWideString m_strPrinterName;
};
