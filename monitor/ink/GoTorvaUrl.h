#pragma once
// The address of a web page about a printer's model (support, ink
// introduction, ordering...) from the maker's web-link module, which the
// printer driver installs beside its data file and names there. The module is
// loaded for one request only. Built on the stack for one request.
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include "WideString.h"

class CGoTorvaUrl : public CObjectBase
{
public:
    // Keeps the printer name and reads the model name and the driver data
    // file (left empty when they cannot be had).
    explicit CGoTorvaUrl(LPCWSTR printer);
    ~CGoTorvaUrl() override = default;
    CGoTorvaUrl(const CGoTorvaUrl&) = delete;
    CGoTorvaUrl& operator=(const CGoTorvaUrl&) = delete;

    // Asks the module for the address of a category (the module's own
    // numbering; additional may be null). 0: copied into out; 2: *byteSize
    // too small (or out null), nothing copied; in both cases *byteSize becomes the
    // address's size in bytes, terminator included. 1: no address (any
    // failure), out and *byteSize untouched.
    int GetGoTorvaUrl(LPWSTR out, LPCWSTR additional, int category, int* byteSize);

    // The printer driver's data file (empty when unknown).
    const CWideString& GetDataFile() const { return m_strDataFile; }
    const CWideString& GetModelName() const { return m_strModelName; }

private:
    // Model name and driver data file of the printer; false when either
    // cannot be had.
    bool ReadModelAndDataFile();
    // Full path of the web-link module beside the driver data file; false
    // when the data file names none (or names more than a file name).
    bool GetModulePath(CWideString& path) const;

    CWideString m_strPrinter;
    CWideString m_strModelName;
    CWideString m_strDataFile;
    CGlobalMemory m_url; // the last address, UTF-16 with terminator
};
