#pragma once
// The printer's SNMP GetResponse as the command tunnel of a network channel
// brings it back, and the small BER decoder that reads it. Elements point
// into the reply bytes that the response owns; nothing is read outside them.
//
// Hostile replies are expected: lengths are compared in 64 bits (no
// wrap-around), the long length form takes 1 to 4 bytes (the indefinite form
// and longer fields fail the element), and elements nest at most
// kBerMaxDepth deep.
#include <windows.h>
#include <memory>

// Deepest nesting the decoder follows (an SNMP message needs 5 levels).
constexpr int kBerMaxDepth = 16;

// One decoded element.
struct BerElement
{
    BerElement() = default;
    ~BerElement(); // the children and the siblings after it, one by one
    BerElement(const BerElement&) = delete;
    BerElement& operator=(const BerElement&) = delete;

    BYTE bTag = 0;
    int nLengthFieldSize = 0;     // length-field bytes, the first one included (1 to 5)
    BYTE LengthBytes[4] = {};     // the long form's length bytes, most significant first
    DWORD dwLength = 0;           // decoded length of the contents
    const BYTE* pValue = nullptr; // the contents (not owned)
    int nValueSize = 0;
    const BYTE* pRaw = nullptr; // tag to end of contents (not owned)
    int nRawSize = 0;
    std::unique_ptr<BerElement> pFirstChild; // constructed elements only
    std::unique_ptr<BerElement> pNext;       // the next sibling
    int nChildren = 0;

    // The index-th child, null past the end.
    const BerElement* Child(int index) const;
    // The last child, null when there is none.
    const BerElement* LastChild() const;
};

// True for the tags that the decoder reads as constructed: SEQUENCE (0x30)
// and every tag with both bits of 0xA0 set (the PDU tags among them).
bool IsConstructedBerTag(BYTE tag);

// Decodes the element at the start of bytes (size bytes available) into
// element, its children recursively. False when the element does not fit,
// its length form is not supported, a child fails or the nesting is deeper
// than kBerMaxDepth; element is then left empty. Bytes after the element are
// not read.
bool DecodeBerElement(const BYTE* bytes, int size, BerElement& element, int depth = 0);

// A decoded GetResponse.
class SnmpResponse
{
public:
    SnmpResponse() = default;
    ~SnmpResponse();
    SnmpResponse(const SnmpResponse&) = delete;
    SnmpResponse& operator=(const SnmpResponse&) = delete;

    // Copies the reply bytes; false when there is no memory for them.
    bool SetBytes(const BYTE* bytes, int size);
    // The whole message must be a SEQUENCE of version (INTEGER, 1 byte),
    // community (OCTET STRING) and a PDU, whose first four children are
    // request id, error status and error index (INTEGERs of 1 byte) and the
    // variable-binding list (SEQUENCE); further children are ignored. Any
    // other shape fails and sets the failure mark.
    bool Parse();

    BYTE bVersion = 0;
    WCHAR szCommunity[64] = {}; // the community's bytes as text, cut to fit
    BYTE bPduTag = 0;
    BYTE bRequestId = 0;
    BYTE bErrorStatus = 0;
    BYTE bErrorIndex = 0;
    BYTE bFailed = 0; // 255 when the decoding failed

    // The variable-binding list, null before a successful Parse.
    const BerElement* Bindings() const { return m_pBindings.get(); }
    const BYTE* Bytes() const { return m_pBytes.get(); }
    int Size() const { return m_nSize; }

private:
    std::unique_ptr<BerElement> m_pBindings;
    std::unique_ptr<BYTE[]> m_pBytes;
    int m_nSize = 0;
};

// Free form of SnmpResponse::Parse.
bool ParseSnmpResponse(SnmpResponse& response);

// What TakeTunnelReply found in a parsed response, for the caller's trace.
struct SnmpTunnelReply
{
    int nBindings = -1;                // bindings in the list; -1: an error status or index was set
    const BerElement* pName = nullptr; // the one binding's name; null when it has less than a name and a value
    int nValueLength = 0;              // the content length of the binding's last element
};

// The reply that travelled in the command tunnel: the value (the binding's
// last element) of the response's only variable binding without its first
// byte, in a new[] block one byte longer and zero-filled (the caller frees
// it). The reply's byte count with *reply set; 0 with *reply null when the
// response reports an error, holds another count of bindings, a binding of
// less than a name and a value, a value of at most one byte, or no memory.
int TakeTunnelReply(const SnmpResponse& response, BYTE** reply, SnmpTunnelReply* found);
