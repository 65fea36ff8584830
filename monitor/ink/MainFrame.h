#pragma once
// Variant 1 of the ink-package pop-up (template 120): the package picture by
// the ink's colour code, print and close.
#include "MainFrameBase.h"

namespace ink {

class CMainFrame : public CMainFrameBase
{
public:
    explicit CMainFrame(const PackagePopUpParams& params);
    ~CMainFrame() override;

    // The picture for the ink's colour code; false when the ink's key does
    // not open.
    bool SelectInkInfo() override;
};

} // namespace ink
