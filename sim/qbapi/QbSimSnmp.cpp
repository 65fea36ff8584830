/*
 * Encodes and decodes the few BER shapes of an SNMPv1 GetRequest and GetResponse, using a reader
 * and a writer of tag-length-contents elements. ParseGetRequest peels the message one layer at a
 * time with ReadElement. At each layer it checks the tag and that the layer is used up, and it
 * keeps the raw contents of the community, request id and object identifier. BuildGetResponse
 * nests Element calls from the inside out and reuses those raw contents unchanged, so the response
 * repeats the request's bytes where it must.
 */
#include "QbSimSnmp.h"

namespace {

// One element at pos: its tag and contents; pos moves past it.
bool ReadElement(const std::string& bytes, size_t& pos, unsigned char& tag, std::string& contents)
{
    if (pos + 2 > bytes.size())
        return false;
    tag = static_cast<unsigned char>(bytes[pos]);
    size_t length = static_cast<unsigned char>(bytes[pos + 1]);
    size_t header = 2;
    // Long form: the low seven bits give how many length bytes follow, and only one or two are
    // accepted. For 04 81 C8 the count is 1, the length 200 and the header 3.
    if (length & 0x80) {
        const size_t count = length & 0x7F;
        if (count < 1 || count > 2 || pos + 2 + count > bytes.size())
            return false;
        length = 0;
        for (size_t i = 0; i < count; ++i)
            length = (length << 8) | static_cast<unsigned char>(bytes[pos + 2 + i]);
        header += count;
    }
    // Checked by subtraction so that a huge declared length cannot wrap pos + header + length; the
    // earlier checks keep pos + header within bytes. Example: 04 03 'a' 'b' 'c' gives tag 0x04,
    // contents "abc" and pos 5.
    if (length > bytes.size() - pos - header)
        return false;
    contents = bytes.substr(pos + header, length);
    pos += header + length;
    return true;
}

// Reads exactly one element of the tag that fills all of bytes.
bool ReadOnly(const std::string& bytes, unsigned char wanted, std::string& contents)
{
    size_t pos = 0;
    unsigned char tag = 0;
    // Fails on trailing bytes as well as on a wrong tag.
    return ReadElement(bytes, pos, tag, contents) && tag == wanted && pos == bytes.size();
}

std::string Element(unsigned char tag, const std::string& contents)
{
    std::string out(1, static_cast<char>(tag));
    const size_t n = contents.size();
    // Short form up to 127 bytes; 200 bytes give 81 C8, and 300 bytes give 82 01 2C.
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else if (n < 0x100) {
        out += '\x81';
        out += static_cast<char>(n);
    } else {
        out += '\x82';
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    }
    return out + contents;
}

std::string SmallInteger(int value)
{
    // The value is cut to its low byte and written as the single content byte.
    return Element(0x02, std::string(1, static_cast<char>(value)));
}

} // namespace

bool ParseGetRequest(const std::string& packet, QbSimGetRequest& request)
{
    std::string message;
    if (!ReadOnly(packet, 0x30, message))
        return false;
    size_t pos = 0;
    unsigned char tag = 0;
    std::string version, pdu;
    // The version must be the one-byte INTEGER 0, which is SNMPv1.
    if (!ReadElement(message, pos, tag, version) || tag != 0x02 || version != std::string(1, '\0'))
        return false;
    if (!ReadElement(message, pos, tag, request.community) || tag != 0x04)
        return false;
    // The PDU must be the last element, so nothing may follow it in the message.
    if (!ReadElement(message, pos, tag, pdu) || tag != 0xA0 || pos != message.size())
        return false;
    pos = 0;
    std::string status, index, list, binding, null;
    // Error status and error index are read for their shape only; their values are not checked.
    if (!ReadElement(pdu, pos, tag, request.requestId) || tag != 0x02 || !ReadElement(pdu, pos, tag, status) ||
        tag != 0x02 || !ReadElement(pdu, pos, tag, index) || tag != 0x02 || !ReadElement(pdu, pos, tag, list) ||
        tag != 0x30 || pos != pdu.size())
        return false;
    // The variable-binding list must hold exactly one binding.
    if (!ReadOnly(list, 0x30, binding))
        return false;
    pos = 0;
    // The binding must be the object identifier followed by an empty NULL, and nothing more.
    return ReadElement(binding, pos, tag, request.oid) && tag == 0x06 && ReadElement(binding, pos, tag, null) &&
           tag == 0x05 && null.empty() && pos == binding.size();
}

std::string BuildGetResponse(const QbSimGetRequest& request, const std::string& value, int errorStatus, int errorIndex,
                             int bindings)
{
    // The same binding is repeated bindings times; zero or less gives an empty list.
    const std::string binding = Element(0x30, Element(0x06, request.oid) + Element(0x04, value));
    std::string list;
    for (int i = 0; i < bindings; ++i)
        list += binding;
    const std::string pdu = Element(0xA2, Element(0x02, request.requestId) + SmallInteger(errorStatus) +
                                              SmallInteger(errorIndex) + Element(0x30, list));
    // Version 0, then the community exactly as it was received.
    return Element(0x30, SmallInteger(0) + Element(0x04, request.community) + pdu);
}
