#pragma once
// One channel of a printer (or port) through the communication library:
// selection from the printer's channel list by id and mode bits, opening and
// closing. The command and status channels derive from it. One thread uses a
// channel object at a time; owners close the channel before deleting it.
#include "HeapString.h"
#include "QbApi.h"
#include <memory>

class CQbApiChannel : public CQbApi
{
public:
    // kind: kQbNameKindPrinter or kQbNameKindPort. A non-zero channel id is
    // selected at once (SelectChannel).
    CQbApiChannel(int kind, LPCWSTR name, DWORD channel, WORD modeMask);
    ~CQbApiChannel() override;

    // 1 when the first list entry with that id has every bit of modeMask, 0
    // when not, -1 while the channel is open or when there is no list.
    int SelectChannel(DWORD channel, WORD modeMask);
    // Channel id of row i (0 to 5) of the status-channel kinds, 0 past them.
    static DWORD EnumStatusChannel(int i);
    // Opens the selected channel: the handle (above 0), a code (kept as
    // closed), or 0 when nothing is selected.
    int OpenChannel();
    void CloseChannel();
    // 1 when the printer's channel list is present, 0 when not.
    int QBGetAvailableChannel();

    bool IsSelected() const { return m_bSelected; }
    bool IsOpen() const { return m_hChannel > 0; }
    int ChannelHandle() const { return m_hChannel; }
    const QbChannelEntry& SelectedEntry() const { return m_selected; }
    int ChannelCount() const { return m_nChannelCount; }
    const QbChannelEntry* ChannelList() const { return m_pChannelList.get(); }
    // Null when the binding was off.
    LPCWSTR Name() const { return m_name.Get(); }
    int NameKind() const { return m_nKind; }

protected:
    int m_nKind;
    CHeapString m_name;
    std::unique_ptr<QbChannelEntry[]> m_pChannelList; // a copy of the printer's list
    int m_nChannelCount = -1;
    bool m_bSelected = false;
    QbChannelEntry m_selected = {};
    int m_hChannel = -1; // the library's handles are above 0
};
