#include "PrinterStatus.h"
#include <cstring>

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
    if (buffer)
        m_buffer = *buffer;
    else
        memset(&m_buffer, 0, sizeof(m_buffer));
}

CPrinterStatus::~CPrinterStatus() = default;

int CPrinterStatus::GetStatusBuffer(StatusBuffer* out) const
{
    if (!m_bHasBuffer || !out)
        return 0;
    *out = m_buffer;
    return 1;
}
