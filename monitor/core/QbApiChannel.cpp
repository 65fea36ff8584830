/*
 * Picks one channel out of the printer's channel list and opens or closes it through the process
 * binding. The constructor keeps the name only when the binding is enabled and the kind is valid.
 * Without a name, every list read and open below fails. SelectChannel reads a private copy of the
 * list on first use (QBGetAvailableChannel) and reuses it afterwards. OpenChannel asks the binding
 * for a handle for the selected entry's id. m_hChannel stays -1 whenever no handle is held, so
 * SelectChannel must follow CloseChannel.
 */
#include "QbApiChannel.h"
#include "StatusTables.h"
#include "TraceScope.h"

CQbApiChannel::CQbApiChannel(int kind, LPCWSTR name, DWORD channel, WORD modeMask) : m_nKind(kind)
{
    CTraceScope trace(L"CQbApiChannel::CQbApiChannel");
    if (IsEnabled() && (kind == kQbNameKindPort || kind == kQbNameKindPrinter) && name)
        m_name.Assign(name);
    if (channel != 0)
        SelectChannel(channel, modeMask);
}

CQbApiChannel::~CQbApiChannel() = default;

int CQbApiChannel::SelectChannel(DWORD channel, WORD modeMask)
{
    CTraceScope trace(L"CQbApiChannel::SelectChannel");
    trace.Write(L"SelChannel = %#x, SelMode = %#x\n", channel, modeMask);
    // The selection cannot change under an open handle; the caller closes the channel first.
    if (IsOpen())
        return -1;
    if (!m_pChannelList && !QBGetAvailableChannel()) {
        m_bSelected = false;
        trace.Write(L"failed QBGetAvailableChannel()\n");
        return -1;
    }
    // Clearing first leaves dwChannel 0 when the id is missing or the mode test fails, which the
    // test below reads as not selected.
    ZeroMemory(&m_selected, sizeof(m_selected));
    // Only the first entry with the id counts: when its wMode lacks a mask bit, the loop stops
    // without trying later duplicates. For example, mask 0x0004 matches wMode 0x8004 but not
    // 0x8000.
    for (int i = 0; i < m_nChannelCount; ++i) {
        if (m_pChannelList[i].dwChannel != channel)
            continue;
        if ((m_pChannelList[i].wMode & modeMask) == modeMask)
            m_selected = m_pChannelList[i];
        break;
    }
    // A zero id is never a selection, even when the list holds one.
    m_bSelected = channel != 0 && m_selected.dwChannel == channel;
    trace.Write(L"result get channel: Channel = %#x, Mode = %#x\n", m_selected.dwChannel, m_selected.wMode);
    return m_bSelected ? 1 : 0;
}

DWORD CQbApiChannel::EnumStatusChannel(int i)
{
    // The status channels are the rows of the reply forms' table, end row included.
    if (i < 0 || i >= ChannelKindTableRows)
        return 0;
    return ChannelKindTable[i].dwChannel;
}

int CQbApiChannel::OpenChannel()
{
    CTraceScope trace(L"CQbApiChannel::OpenChannel");
    if (!m_bSelected)
        return 0;
    int handle;
    if (!Name())
        handle = kQbNotEnabled;
    else if (!m_pBase)
        handle = 0;
    else
        handle = m_pBase->QBOpenChannel(m_nKind, Name(), m_selected.dwChannel);
    // Only a handle above 0 is an open channel.
    m_hChannel = handle > 0 ? handle : -1;
    trace.Write(L"m_hChannel : %d\n", handle);
    return handle;
}

void CQbApiChannel::CloseChannel()
{
    // The library is called only for a real handle and a bound function, but the handle is reset
    // to -1 in every case.
    if (m_hChannel > 0 && m_functions.pfnCloseChannel)
        m_functions.pfnCloseChannel(m_hChannel);
    m_hChannel = -1;
}

int CQbApiChannel::QBGetAvailableChannel()
{
    CTraceScope trace(L"CQbApiChannel::QBGetAvailableChannel");
    // The old copy is dropped first, so a failed read never leaves a stale list behind.
    m_pChannelList.reset();
    m_nChannelCount = -1;
    if (!Name() || !m_pBase)
        return 0;
    int count = -1;
    m_pChannelList.reset(m_pBase->CopyChannelList(m_nKind, Name(), &count));
    // A list of zero entries counts as none, so the count stays -1 and SelectChannel returns -1.
    if (!m_pChannelList || count <= 0) {
        m_pChannelList.reset();
        m_nChannelCount = -1;
        return 0;
    }
    m_nChannelCount = count;
    for (int i = 0; i < count; ++i)
        trace.Write(L"Channel = %#x, Mode = %#x\n", m_pChannelList[i].dwChannel, m_pChannelList[i].wMode);
    return 1;
}
