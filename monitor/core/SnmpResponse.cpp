/*
 * Decodes an SNMP GetResponse held as BER bytes into a tree of BerElement nodes and keeps only its
 * variable-binding list. SetBytes copies the reply into the response. Parse decodes that copy into
 * a local tree, checks its shape, copies the header fields and detaches the list, whose elements
 * still point into the copied bytes. TakeTunnelReply then reads the one binding's value from that
 * list, so the calls run SetBytes, Parse, TakeTunnelReply.
 */
#include "SnmpResponse.h"
#include <new>
#include <utility>

namespace {

constexpr BYTE kTagInteger = 0x02;
constexpr BYTE kTagOctetString = 0x04;
constexpr BYTE kTagSequence = 0x30;

// Deletes a chain of siblings in a loop, so a long list needs no deep
// recursion: each is deleted after the next one was taken from it.
void DeleteSiblings(std::unique_ptr<BerElement>& first)
{
    std::unique_ptr<BerElement> child = std::move(first);
    while (child)
        child = std::move(child->pNext);
}

// Leaves pNext alone: the element's siblings belong to the chain that holds it, not to the
// element.
void Clear(BerElement& element)
{
    DeleteSiblings(element.pFirstChild);
    element.nChildren = 0;
    element.bTag = 0;
    element.nLengthFieldSize = 0;
    ZeroMemory(element.LengthBytes, sizeof element.LengthBytes);
    element.dwLength = 0;
    element.pValue = nullptr;
    element.nValueSize = 0;
    element.pRaw = nullptr;
    element.nRawSize = 0;
}

// Length field from bytes[1]; false for the indefinite form, more than four
// length bytes, or a field that does not fit.
bool ReadBerLength(const BYTE* bytes, int size, BerElement& element)
{
    // The short form applies when the first byte is below 0x80. Otherwise its low seven bits count
    // the length bytes: 0x82 0x01 0x2C gives a 3-byte field and a length of 300, while 0x80 gives
    // a count of 0 and fails.
    const BYTE first = bytes[1];
    if (!(first & 0x80)) {
        element.nLengthFieldSize = 1;
        element.dwLength = first;
        return true;
    }
    const int count = first & 0x7F;
    // 2 + count > size keeps every length byte inside the buffer.
    if (count < 1 || count > 4 || 2 + count > size)
        return false;
    DWORD length = 0;
    for (int i = 0; i < count; ++i) {
        element.LengthBytes[i] = bytes[2 + i];
        length = (length << 8) | bytes[2 + i];
    }
    element.nLengthFieldSize = 1 + count;
    element.dwLength = length;
    return true;
}

// An INTEGER child with a one-byte value.
bool ReadByteInteger(const BerElement* element, BYTE& value)
{
    if (!element || element->bTag != kTagInteger || element->nValueSize != 1)
        return false;
    value = element->pValue[0];
    return true;
}

} // namespace

BerElement::~BerElement()
{
    DeleteSiblings(pNext);
    DeleteSiblings(pFirstChild);
}

const BerElement* BerElement::Child(int index) const
{
    const BerElement* child = pFirstChild.get();
    for (int i = 0; child && i < index; ++i)
        child = child->pNext.get();
    return index >= 0 ? child : nullptr;
}

const BerElement* BerElement::LastChild() const
{
    const BerElement* child = pFirstChild.get();
    while (child && child->pNext)
        child = child->pNext.get();
    return child;
}

bool IsConstructedBerTag(BYTE tag)
{
    // 0x30 and 0xA2 read as constructed; 0x02 and 0x04 do not, so their contents stay raw bytes.
    return tag == kTagSequence || (tag & 0xA0) == 0xA0;
}

bool DecodeBerElement(const BYTE* bytes, int size, BerElement& element, int depth)
{
    Clear(element);
    if (!bytes || size < 2 || depth > kBerMaxDepth)
        return false;
    if (!ReadBerLength(bytes, size, element)) {
        Clear(element);
        return false;
    }
    const int header = 1 + element.nLengthFieldSize;
    // In 64 bits: a length near 4 GB must not wrap around.
    if (static_cast<unsigned long long>(header) + element.dwLength > static_cast<unsigned long long>(size)) {
        Clear(element);
        return false;
    }
    element.bTag = bytes[0];
    element.pRaw = bytes;
    element.nRawSize = header + static_cast<int>(element.dwLength);
    element.pValue = bytes + header;
    element.nValueSize = static_cast<int>(element.dwLength);
    if (!IsConstructedBerTag(element.bTag))
        return true;

    // tail always points at the empty link after the last child, so each child is appended in
    // order without walking the list.
    std::unique_ptr<BerElement>* tail = &element.pFirstChild;
    int position = 0;
    while (position < element.nValueSize) {
        std::unique_ptr<BerElement> child(new (std::nothrow) BerElement);
        // The child gets only the bytes left in this element's contents, so it cannot reach past
        // its parent. Each child takes at least 2 bytes, so the loop always advances.
        if (!child || !DecodeBerElement(element.pValue + position, element.nValueSize - position, *child, depth + 1)) {
            Clear(element);
            return false;
        }
        position += child->nRawSize;
        *tail = std::move(child);
        tail = &(*tail)->pNext;
        ++element.nChildren;
    }
    return true;
}

SnmpResponse::~SnmpResponse() = default;

bool SnmpResponse::SetBytes(const BYTE* bytes, int size)
{
    // The old list points into the old bytes, so it is released before them.
    m_pBindings.reset();
    m_pBytes.reset();
    m_nSize = 0;
    if (!bytes || size <= 0)
        return true;
    m_pBytes.reset(new (std::nothrow) BYTE[size]);
    if (!m_pBytes)
        return false;
    CopyMemory(m_pBytes.get(), bytes, size);
    m_nSize = size;
    return true;
}

bool SnmpResponse::Parse()
{
    m_pBindings.reset();
    // The failure mark is set up front and cleared only on full success.
    bFailed = 255;
    BerElement message;
    // Without bytes, m_pBytes is null and the decode fails; bytes after the message are ignored.
    if (!DecodeBerElement(m_pBytes.get(), m_nSize, message) || message.bTag != kTagSequence)
        return false;
    const BerElement* community = message.Child(1);
    const BerElement* pdu = message.Child(2);
    if (!ReadByteInteger(message.Child(0), bVersion) || !community || community->bTag != kTagOctetString || !pdu ||
        (pdu->bTag & 0xA0) != 0xA0)
        return false;
    const BerElement* bindings = pdu->Child(3);
    if (!ReadByteInteger(pdu->Child(0), bRequestId) || !ReadByteInteger(pdu->Child(1), bErrorStatus) ||
        !ReadByteInteger(pdu->Child(2), bErrorIndex) || !bindings || bindings->bTag != kTagSequence)
        return false;

    // Each community byte becomes one WCHAR; at most 63 are copied, so the terminator fits at
    // index 63.
    const int chars = community->nValueSize < 63 ? community->nValueSize : 63;
    for (int i = 0; i < chars; ++i)
        szCommunity[i] = community->pValue[i];
    szCommunity[chars] = L'\0';
    bPduTag = pdu->bTag;

    // Detach the list from the tree: unlink it from its siblings and hand it
    // over; the rest of the tree goes with message.
    BerElement* pduNode = const_cast<BerElement*>(pdu);
    std::unique_ptr<BerElement>* link = &pduNode->pFirstChild;
    // bindings is one of the PDU's children, so the walk finds the link that owns it.
    while (link->get() != bindings)
        link = &(*link)->pNext;
    // The list leaves with its pNext handed back to the PDU's chain. The list's destructor
    // therefore frees no later PDU child, and message's destructor no longer reaches the list.
    m_pBindings = std::move(*link);
    *link = std::move(m_pBindings->pNext);
    --pduNode->nChildren;
    bFailed = 0;
    return true;
}

bool ParseSnmpResponse(SnmpResponse& response)
{
    return response.Parse();
}

int TakeTunnelReply(const SnmpResponse& response, BYTE** reply, SnmpTunnelReply* found)
{
    *reply = nullptr;
    *found = SnmpTunnelReply();
    const BerElement* bindings = response.Bindings();
    if (!bindings || response.bErrorStatus != 0 || response.bErrorIndex != 0)
        return 0;
    found->nBindings = bindings->nChildren;
    if (bindings->nChildren != 1)
        return 0;
    // A binding is a name and a value; anything less is no reply.
    const BerElement* binding = bindings->Child(0);
    if (binding->nChildren < 2)
        return 0;
    found->pName = binding->Child(0);
    // The value is the binding's last child, even when there are more than two.
    const BerElement* value = binding->LastChild();
    const int length = value->nValueSize;
    found->nValueLength = length;
    if (length <= 1)
        return 0;
    // A value of 5 content bytes gives a 5-byte block holding its bytes 1 to 4 and a trailing
    // zero, and the result 4.
    std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[length]);
    if (!out)
        return 0;
    ZeroMemory(out.get(), length);
    CopyMemory(out.get(), value->pValue + 1, length - 1);
    *reply = out.release();
    return length - 1;
}
