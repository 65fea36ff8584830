// The printer's SNMP GetResponse: the BER decoder over any bytes (every
// element must lie inside its parent and the reply), the GetResponse reader
// and the tunnel's reply taken out of it.
#include "SnmpResponse.h"
#include <cstdint>
#include <cstdlib>

namespace {

volatile BYTE g_sink;

// Reads every byte that an element points at and checks the nesting.
void Walk(const BerElement& element, const BYTE* begin, const BYTE* end, int depth)
{
    if (depth > kBerMaxDepth + 1 || element.pRaw < begin || element.pRaw + element.nRawSize > end ||
        element.pValue < element.pRaw || element.pValue + element.nValueSize != element.pRaw + element.nRawSize)
        std::abort();
    for (int i = 0; i < element.nRawSize; ++i)
        g_sink = element.pRaw[i];
    int children = 0;
    for (const BerElement* child = element.pFirstChild.get(); child; child = child->pNext.get(), ++children)
        Walk(*child, element.pValue, element.pValue + element.nValueSize, depth + 1);
    if (children != element.nChildren)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int count = size > 0x10000 ? 0x10000 : static_cast<int>(size);
    BerElement element;
    if (DecodeBerElement(data, count, element))
        Walk(element, data, data + count, 0);
    else if (element.pRaw || element.pFirstChild)
        std::abort(); // a failed element is left empty

    SnmpResponse response;
    if (!response.SetBytes(data, count))
        return 0;
    if (!response.Parse()) {
        if (response.Bindings() || response.bFailed != 255)
            std::abort();
        return 0;
    }
    Walk(*response.Bindings(), response.Bytes(), response.Bytes() + response.Size(), 0);
    BYTE* reply = nullptr;
    SnmpTunnelReply found;
    const int length = TakeTunnelReply(response, &reply, &found);
    if ((length > 0) != (reply != nullptr))
        std::abort();
    // The block is one byte longer than the reply and ends in 0.
    for (int i = 0; i <= length && reply; ++i)
        g_sink = reply[i];
    if (reply && reply[length] != 0)
        std::abort();
    delete[] reply;
    return 0;
}
