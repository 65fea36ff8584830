/*
 * Builds, copies and compares interpreted printer statuses. InitStatusBuffer sets the "not
 * reported" values that decoders start from. The constructor copies the decoded buffer and the
 * table rows, Clone rebuilds through the same constructor, and IsSameAs compares the stored
 * copies.
 */
#include "PrinterStatus.h"
#include <cstring>
#include <cwchar>
#include <new>

void InitStatusBuffer(StatusBuffer& buffer)
{
    memset(&buffer, 0, sizeof(buffer));
    buffer.bStatusCode = 0xFF;
    buffer.bErrorCode = 0xFF;
    buffer.wReserved2 = 0xFFFF;
    buffer.bRcByte = 0xFF;
    buffer.dwReserved4 = 2;
    buffer.nLogoResult = -1;
    buffer.nRcCode = -1;
    memset(buffer.bChipField, 0xFF, sizeof(buffer.bChipField));
    memset(buffer.bExtra, 0xFF, sizeof(buffer.bExtra));
    memset(buffer.bReserved6, 0xFF, sizeof(buffer.bReserved6));
}

CPrinterStatus::CPrinterStatus(const StatusBuffer* buffer, const StatusInfoEntry& statusInfo,
                               const StatusCategoryEntry& category, const TroubleDialogInfo& troubleInfo, DWORD option)
    : m_bHasBuffer(buffer ? 1 : 0), m_statusInfo(statusInfo), m_category(category), m_troubleInfo(troubleInfo),
      m_dwOption(option)
{
    // Without a buffer the member is zeroed, so GetStatusJobID and GetCancelRequest return 0 when
    // HasStatusBuffer is false.
    if (buffer)
        m_buffer = *buffer;
    else
        memset(&m_buffer, 0, sizeof(m_buffer));
}

CPrinterStatus::~CPrinterStatus() = default;

CPrinterStatus* CPrinterStatus::Clone() const
{
    // Passing null when m_bHasBuffer is 0 gives the clone the same flag and the same zeroed buffer
    // as the source, so the two compare as the same status.
    return new (std::nothrow)
        CPrinterStatus(m_bHasBuffer ? &m_buffer : nullptr, m_statusInfo, m_category, m_troubleInfo, m_dwOption);
}

bool CPrinterStatus::IsSameAs(const CPrinterStatus& other) const
{
    // Byte comparisons: equal bytes are equal fields (the buffers start
    // zero-filled, so their padding never tells two equal ones apart).
    return m_bHasBuffer == other.m_bHasBuffer && memcmp(&m_buffer, &other.m_buffer, sizeof(m_buffer)) == 0 &&
           memcmp(&m_statusInfo, &other.m_statusInfo, sizeof(m_statusInfo)) == 0 &&
           memcmp(&m_category, &other.m_category, sizeof(m_category)) == 0 &&
           m_troubleInfo.dwType == other.m_troubleInfo.dwType &&
           m_troubleInfo.hResource == other.m_troubleInfo.hResource &&
           m_troubleInfo.wParameter == other.m_troubleInfo.wParameter &&
           wcscmp(m_troubleInfo.strText, other.m_troubleInfo.strText) == 0 && m_dwOption == other.m_dwOption;
}

int CPrinterStatus::GetStatusBuffer(StatusBuffer* out) const
{
    // A null out is also refused and returns 0, the same as a missing buffer.
    if (!m_bHasBuffer || !out)
        return 0;
    *out = m_buffer;
    return 1;
}
