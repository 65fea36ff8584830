// The BER decoder of the printer's SNMP replies and the reading of a
// GetResponse: tables of byte strings, then hostile replies flush against an
// inaccessible page through a mutation loop with a fixed seed.
#include "SnmpResponse.h"
#include "ExceptionGuard.h"
#include "GuardedReply.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Views a string's bytes as the decoder's input, with Size narrowing the length to int.
const BYTE* Data(const std::string& bytes)
{
    return reinterpret_cast<const BYTE*>(bytes.data());
}

int Size(const std::string& bytes)
{
    return static_cast<int>(bytes.size());
}

// Copies the element's value bytes out of the buffer it points into.
std::string Value(const BerElement& e)
{
    return std::string(reinterpret_cast<const char*>(e.pValue), e.nValueSize);
}

// count layers of SEQUENCE around inner (short lengths).
std::string Nested(int count, const std::string& inner)
{
    // Each layer puts a 0x30 byte and a one-byte length before the bytes so far: two inner bytes
    // give 30 02 and those two, then 30 04 30 02 and those two; the one-byte length is right only
    // while the bytes so far stay under 128.
    std::string bytes = inner;
    for (int i = 0; i < count; ++i)
        bytes = std::string("\x30", 1) + static_cast<char>(bytes.size()) + bytes;
    return bytes;
}

struct DecodeCase
{
    const char* name;
    std::string bytes;
    bool decoded;
    BYTE tag;
    int children;
    std::string value;
    // Expected whole size of the element, header included; -1 skips the value and size checks for
    // the deeply nested case.
    int rawSize;
};

TEST(BerElementDecode, ElementsLengthFormsAndBounds)
{
    const DecodeCase cases[] = {
        {"short form", Hex("02 01 05"), true, 0x02, 0, Hex("05"), 3},
        {"long form, one byte", Hex("04 81 03 414243"), true, 0x04, 0, "ABC", 6},
        {"long form, four bytes", Hex("04 84 00000002 4142"), true, 0x04, 0, "AB", 8},
        {"empty primitive", Hex("05 00"), true, 0x05, 0, "", 2},
        {"bytes after the element are not read", Hex("02 01 05 FF FF"), true, 0x02, 0, Hex("05"), 3},
        {"sequence with children", Hex("30 06 020101 040141"), true, 0x30, 2, Hex("020101 040141"), 8},
        {"empty sequence", Hex("30 00"), true, 0x30, 0, "", 2},
        {"a PDU tag is constructed", Hex("A2 03 020107"), true, 0xA2, 1, Hex("020107"), 5},
        {"0xE0 has both bits of 0xA0", Hex("E0 02 0500"), true, 0xE0, 1, Hex("0500"), 4},
        {"0x20 alone is primitive", Hex("20 02 0500"), true, 0x20, 0, Hex("0500"), 4},
        {"nesting at the cap", Nested(kBerMaxDepth, Hex("0500")), true, 0x30, 1, "", -1},
        {"one byte", Hex("02"), false, 0, 0, "", 0},
        {"nothing", "", false, 0, 0, "", 0},
        {"indefinite length", Hex("30 80 0000"), false, 0, 0, "", 0},
        {"five length bytes", Hex("04 85 0000000001 41"), false, 0, 0, "", 0},
        {"length bytes missing", Hex("04 82 00"), false, 0, 0, "", 0},
        {"length past the end", Hex("04 05 41"), false, 0, 0, "", 0},
        {"length near 4 GB does not wrap", Hex("04 84 FFFFFFFF 41"), false, 0, 0, "", 0},
        {"header and length over 4 GB", Hex("04 84 FFFFFFFA 41"), false, 0, 0, "", 0},
        {"child longer than its parent", Hex("30 03 020501"), false, 0, 0, "", 0},
        {"child cut by its parent", Hex("30 02 020101"), false, 0, 0, "", 0},
        {"broken grandchild", Hex("30 04 A2 02 0480"), false, 0, 0, "", 0},
        {"nesting past the cap", Nested(kBerMaxDepth + 1, Hex("0500")), false, 0, 0, "", 0},
    };
    for (const DecodeCase& c : cases) {
        BerElement e;
        EXPECT_EQ(c.decoded, DecodeBerElement(Data(c.bytes), Size(c.bytes), e)) << c.name;
        if (!c.decoded) {
            // A failed decode must leave no children and a raw size of 0, whichever case failed.
            EXPECT_EQ(nullptr, e.pFirstChild) << c.name << ": nothing kept";
            EXPECT_EQ(0, e.nRawSize) << c.name;
            continue;
        }
        EXPECT_EQ(c.tag, e.bTag) << c.name;
        EXPECT_EQ(c.children, e.nChildren) << c.name;
        // For the nesting case only the tag and its single child are compared.
        if (c.rawSize >= 0) {
            EXPECT_EQ(c.value, Value(e)) << c.name;
            EXPECT_EQ(c.rawSize, e.nRawSize) << c.name;
        }
    }
}

// The length-field size counts the long-form byte and its two length bytes, while LengthBytes
// holds only the two that follow it.
TEST(BerElementDecode, LongFormKeepsItsLengthBytes)
{
    const std::string bytes = Hex("04 82 0003 414243");
    BerElement e;
    ASSERT_TRUE(DecodeBerElement(Data(bytes), Size(bytes), e));
    EXPECT_EQ(3, e.nLengthFieldSize);
    EXPECT_EQ(0x00, e.LengthBytes[0]);
    EXPECT_EQ(0x03, e.LengthBytes[1]);
    EXPECT_EQ(3u, e.dwLength);
}

// Children are reachable by index in byte order; indexes outside 0 to nChildren - 1 give null.
TEST(BerElementDecode, ChildrenInOrder)
{
    const std::string bytes = Hex("30 09 020101 020102 020103");
    BerElement e;
    ASSERT_TRUE(DecodeBerElement(Data(bytes), Size(bytes), e));
    ASSERT_EQ(3, e.nChildren);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(1, static_cast<char>(i + 1)), Value(*e.Child(i)));
    EXPECT_EQ(e.Child(2), e.LastChild());
    EXPECT_EQ(nullptr, e.Child(3));
    EXPECT_EQ(nullptr, e.Child(-1));
}

// An element with the length in the shortest form.
std::string Tlv(BYTE tag, const std::string& contents)
{
    std::string bytes(1, static_cast<char>(tag));
    const size_t n = contents.size();
    if (n >= 0x100)
        bytes += static_cast<char>(0x82), bytes += static_cast<char>(n >> 8);
    else if (n >= 0x80)
        bytes += static_cast<char>(0x81);
    bytes += static_cast<char>(n & 0xFF);
    return bytes + contents;
}

// A GetResponse: community "zokmar", request id 1, the error-status element
// (a one-byte INTEGER is "0201" and the status), error index 0 and the
// variable-binding list.
std::string Response(BYTE pduTag, const std::string& status, const std::string& list)
{
    // The outer sequence holds the version, the community and the PDU; the PDU holds request id,
    // status, error index and list, in that order.
    return Tlv(0x30, Hex("020100") + Tlv(0x04, "zokmar") + Tlv(pduTag, Hex("020101") + status + Hex("020100") + list));
}

// kList wraps one kBinding in a sequence whose length 0x0E equals kBinding's 14 bytes; two
// bindings need 0x1C, which is 28.
const std::string kBinding = Hex("30 0C 06 04 2B060104 04 04 00414243");
const std::string kList = Hex("30 0E") + kBinding;

struct ParseCase
{
    const char* name;
    std::string bytes;
    bool parsed;
    BYTE errorStatus;
    int bindings;
};

// A failed parse sets bFailed to 255 and leaves no binding list; a successful one keeps the
// community, request id 1 and the error status.
TEST(SnmpResponseParse, ShapesOfTheMessage)
{
    const ParseCase cases[] = {
        {"GetResponse", Response(0xA2, Hex("020100"), kList), true, 0, 1},
        {"error status kept", Response(0xA2, Hex("020102"), kList), true, 2, 1},
        {"PDU tag not compared", Response(0xA0, Hex("020100"), kList), true, 0, 1},
        {"two bindings", Response(0xA2, Hex("020100"), Hex("30 1C") + kBinding + kBinding), true, 0, 2},
        {"children after the list ignored", Response(0xA2, Hex("020100"), kList + Hex("0500")), true, 0, 1},
        {"not a sequence", Hex("A2 03 020100"), false, 0, 0},
        {"version of two bytes", Tlv(0x30, Hex("02020000") + Tlv(0x04, "zokmar") + Hex("A2 00")), false, 0, 0},
        {"community not an octet string", Tlv(0x30, Hex("020100") + Tlv(0x06, "zokmar") + Hex("A2 00")), false, 0, 0},
        {"PDU primitive", Tlv(0x30, Hex("020100") + Tlv(0x04, "zokmar") + Hex("04 01 00")), false, 0, 0},
        {"PDU missing", Tlv(0x30, Hex("020100") + Tlv(0x04, "zokmar")), false, 0, 0},
        {"list missing", Tlv(0x30, Hex("020100") + Tlv(0x04, "zokmar") + Hex("A2 09 020101 020100 020100")), false, 0,
         0},
        {"list not a sequence", Response(0xA2, Hex("020100"), Hex("04 00")), false, 0, 0},
        {"error status of two bytes", Response(0xA2, Hex("02020000"), kList), false, 0, 0},
        {"cut short", Response(0xA2, Hex("020100"), kList).substr(0, 30), false, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SnmpResponse response;
        // SetBytes must accept every case, so any failure comes from parsing alone.
        ASSERT_TRUE(response.SetBytes(Data(c.bytes), Size(c.bytes))) << c.name;
        EXPECT_EQ(c.parsed, ParseSnmpResponse(response)) << c.name;
        EXPECT_EQ(c.parsed ? 0 : 255, response.bFailed) << c.name;
        if (!c.parsed) {
            EXPECT_EQ(nullptr, response.Bindings()) << c.name;
            continue;
        }
        EXPECT_EQ(c.errorStatus, response.bErrorStatus) << c.name;
        ASSERT_NE(nullptr, response.Bindings()) << c.name;
        EXPECT_EQ(c.bindings, response.Bindings()->nChildren) << c.name;
        EXPECT_EQ(std::wstring(L"zokmar"), response.szCommunity) << c.name;
        EXPECT_EQ(1, response.bRequestId) << c.name;
    }
}

// The binding list stays usable after parsing, without links to the siblings it had in the tree.
TEST(SnmpResponseParse, TheListOutlivesTheRestOfTheTree)
{
    const std::string bytes = Response(0xA2, Hex("020100"), kList);
    SnmpResponse response;
    ASSERT_TRUE(response.SetBytes(Data(bytes), Size(bytes)));
    ASSERT_TRUE(response.Parse());
    const BerElement* binding = response.Bindings()->Child(0);
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(nullptr, response.Bindings()->pNext) << "detached from its siblings";
    // The binding's last child is its value, whose bytes the test gives as kBinding's last four.
    EXPECT_EQ(Hex("00414243"), Value(*binding->LastChild()));
    EXPECT_EQ(0xA2, response.bPduTag);
}

// ---------------------------------------------------------------------------
// Hostile replies

// Every element of the tree lies inside [begin, end), children inside their
// parents.
bool InsideOf(const BerElement& e, const BYTE* begin, const BYTE* end, int depth = 0)
{
    // The depth bound ends the recursion on trees deeper than the decoder allows; each element's
    // raw bytes must lie inside its parent's value, and its value inside its raw bytes.
    if (depth > kBerMaxDepth || e.pRaw < begin || e.pRaw + e.nRawSize > end || e.pValue < e.pRaw ||
        e.pValue + e.nValueSize > e.pRaw + e.nRawSize)
        return false;
    int count = 0;
    for (const BerElement* c = e.pFirstChild.get(); c; c = c->pNext.get(), ++count)
        if (!InsideOf(*c, e.pValue, e.pValue + e.nValueSize, depth + 1))
            return false;
    // The number of linked children must match nChildren, so a list cut short or too long fails.
    return count == e.nChildren;
}

// The input and results of one decode, carried through the void pointer that CExceptionGuard::Call
// passes on.
struct GuardedDecode
{
    const BYTE* bytes;
    int size;
    bool decoded;
    bool inside;
};

// Runs under the exception guard; a read past the placed bytes would raise an exception there,
// which is why the test asserts that the call returned 0.
int DecodeGuarded(void* context)
{
    GuardedDecode& call = *static_cast<GuardedDecode*>(context);
    BerElement e;
    call.decoded = DecodeBerElement(call.bytes, call.size, e);
    // An input that did not decode needs no bounds check.
    call.inside = !call.decoded || InsideOf(e, call.bytes, call.bytes + call.size);
    return 0;
}

TEST(SnmpResponseHostile, MutationLoop)
{
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    const std::string longValue(300, 'v');
    const std::vector<std::string> seeds = {
        Response(0xA2, Hex("020100"), kList),
        Response(0xA2, Hex("020100"), Hex("30 1C") + kBinding + kBinding),
        Response(0xA2, Hex("020100"), Tlv(0x30, Tlv(0x30, Hex("06 04 2B060104") + Tlv(0x04, longValue)))),
        Nested(10, Hex("0500")),
        Hex("30 0A A2 08 30 06 30 04 30 02 0500"),
    };
    // Byte values that MutateReply may write when it changes bytes.
    static const BYTE edges[] = {0x00, 0x01, 0x02, 0x04, 0x06, 0x30, 0x7F, 0x80, 0x81,
                                 0x82, 0x84, 0x85, 0xA0, 0xA2, 0xE0, 0xFE, 0xFF};

    // A fixed seed makes every case the same on each run, so a failing case index can be
    // reproduced.
    std::mt19937 random(20261218);
    // Returns a value from 0 to n - 1, and 0 when n is 0 so an empty reply gets no division by
    // zero.
    auto below = [&random](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int kCases = 6000;
    int decoded = 0;
    int parsed = 0;
    CTraceScope trace(L"SnmpResponseHostile");
    for (int n = 0; n < kCases; ++n) {
        std::string reply = seeds[below(seeds.size())];
        // One to three mutations per case, each on the result of the one before.
        const int mutations = 1 + static_cast<int>(below(3));
        for (int m = 0; m < mutations; ++m) {
            // Up to reply.size(), so a mutation can also act at the very end.
            const size_t at = below(reply.size() + 1);
            // The value kCommonMutations, one past MutateReply's kinds, selects extra nesting
            // instead.
            const size_t kind = below(kCommonMutations + 1);
            switch (kind) {
            case kCommonMutations: // deeper nesting
                // Up to kBerMaxDepth + 3 layers, so some replies pass the depth cap; only the
                // first 100 bytes are kept.
                reply = Nested(static_cast<int>(below(kBerMaxDepth + 4)), reply.substr(0, 100));
                break;
            default: // bytes changed (tags and length forms among them), cut, inserted, removed, repeated
                MutateReply(reply, kind, at, random, edges, sizeof(edges));
                break;
            }
        }
        // The decode reads the copy placed in the guarded buffer, while parsing below uses the
        // string's own bytes.
        GuardedDecode call = {guarded.Place(reply), Size(reply), false, false};
        ASSERT_EQ(0, CExceptionGuard::Call(trace, L"decode", DecodeGuarded, &call)) << "case " << n;
        EXPECT_TRUE(call.inside) << "case " << n;
        decoded += call.decoded ? 1 : 0;

        SnmpResponse response;
        ASSERT_TRUE(response.SetBytes(Data(reply), Size(reply)));
        if (response.Parse()) {
            ++parsed;
            const BerElement* list = response.Bindings();
            ASSERT_NE(nullptr, list);
            // The list is checked against the response's own stored bytes, not the reply string.
            EXPECT_TRUE(InsideOf(*list, response.Bytes(), response.Bytes() + response.Size())) << "case " << n;
        }
    }
    // The loop reaches both sides of the decoder.
    EXPECT_GT(decoded, kCases / 20);
    EXPECT_GT(parsed, kCases / 50);
    EXPECT_LT(parsed, kCases);
}

} // namespace
