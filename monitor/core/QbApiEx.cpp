/*
 * Builds printer command byte strings, wraps them in SNMP GetRequest packets for network channels,
 * and sends them over an open channel. Each reply is read with the library's two-call receive.
 * CQbApiEx sends raw commands and returns the raw reply. On a network channel, CQbApiEx2 parses
 * the reply as an SNMP response and takes the tunnelled value out of its single binding. Each send
 * needs m_hChannel above 0 and a bound send function. CheckPrintServer records m_nPrintServerType,
 * which GetZunaReplacementReset reads to choose the SNMP route.
 */
#include "QbApiEx.h"
#include "MonitorChecks.h"
#include "QbTwoCallRead.h"
#include "SnmpResponse.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <cwchar>
#include <memory>
#include <new>

const BYTE kCommandZunaReset[10] = {'e', 'x', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00};
const BYTE kCommandStatusProbe[5] = {'s', 't', 0x01, 0x00, 0x01};
const BYTE kCommandInkReturn[5] = {'p', 'e', 0x01, 0x00, 0x01};
const BYTE kCommandDischargePaper[5] = {'p', 'j', 0x01, 0x00, 0x01};
const BYTE kCommandReset[5] = {'r', 's', 0x01, 0x00, 0x01};

namespace {

constexpr BYTE kTagObjectId = 0x06;

// Base-128 sub-identifier, most significant group first; its byte count.
int EncodeSubIdentifier(DWORD value, BYTE out[5])
{
    // Groups are gathered least significant first, then written in reverse with the high bit on
    // all but the last. For example, 300 gives groups 0x2C, 0x02 and output 0x82 0x2C. A value of
    // 0 still writes one byte, and a 32-bit value needs at most 5.
    BYTE groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<BYTE>(value & 0x7F);
        value >>= 7;
    } while (value);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>(groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0));
    return count;
}

// 1.3.6.1.4.1 and the enterprise number; the count written (at most 10).
int WriteEnterpriseArcs(const SnmpTunnelSettings& settings, BYTE* out)
{
    // The output needs room for 10 bytes: the five fixed arcs plus up to five for the enterprise
    // number.
    static const BYTE kPrivateArcs[] = {0x2B, 0x06, 0x01, 0x04, 0x01};
    CopyMemory(out, kPrivateArcs, sizeof kPrivateArcs);
    return static_cast<int>(sizeof kPrivateArcs) +
           EncodeSubIdentifier(settings.dwEnterprise, out + sizeof kPrivateArcs);
}

// A GetRequest (version 0, request id 1) for the object identifier made of
// the prefix arcs and the payload sub-identifiers, value NULL, into out
// (kRemotePacketSize bytes, zero-filled first). The packet length, or 0 when
// a length would not fit one short-form byte.
int WriteGetRequest(const SnmpTunnelSettings& settings, const BYTE* prefix, int prefixCount, const BYTE* payload,
                    int payloadCount, BYTE* out)
{
    ZeroMemory(out, kRemotePacketSize);
    // Lengths are computed from the inside out. The binding adds 2 for the OID header and 2 for
    // the NULL value, and the PDU counts 9 bytes for its three fixed fields. For example, an OID
    // of 20 bytes gives binding 24, list 26, pdu 37, message 50 and a packet of 52 bytes.
    const int oid = prefixCount + payloadCount;
    const int binding = 2 + oid + 2;
    const int list = 2 + binding;
    const int pdu = 9 + 2 + list;
    const int message = 3 + 2 + 6 + 2 + pdu;
    // Since message equals 30 + oid, the OID content may be at most 97 bytes before its length
    // would need a long-form byte.
    if (payloadCount < 0 || message > 0x7F || 2 + message > kRemotePacketSize)
        return 0;
    BYTE* p = out;
    *p++ = 0x30;
    *p++ = static_cast<BYTE>(message);
    *p++ = 0x02, *p++ = 0x01, *p++ = 0x00;
    *p++ = 0x04, *p++ = 0x06;
    // The community length byte above is fixed at 6, so exactly six bytes are copied from
    // szCommunity.
    CopyMemory(p, settings.szCommunity, 6);
    p += 6;
    *p++ = 0xA0;
    *p++ = static_cast<BYTE>(pdu);
    static const BYTE kIdStatusIndex[] = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};
    CopyMemory(p, kIdStatusIndex, sizeof kIdStatusIndex);
    p += sizeof kIdStatusIndex;
    *p++ = 0x30;
    *p++ = static_cast<BYTE>(list);
    *p++ = 0x30;
    *p++ = static_cast<BYTE>(binding);
    *p++ = kTagObjectId;
    *p++ = static_cast<BYTE>(oid);
    CopyMemory(p, prefix, prefixCount);
    p += prefixCount;
    // A null payload is allowed when its count is 0.
    if (payloadCount)
        CopyMemory(p, payload, payloadCount);
    p += payloadCount;
    *p++ = 0x05;
    *p++ = 0x00;
    return static_cast<int>(p - out);
}

// The plain "rj" command into out (at least 10 + kResetJobNameMax bytes);
// its length, 0 for a bad name.
int WriteResetJob(DWORD jobId, BYTE type, const BYTE* name, int k, BYTE* out)
{
    // Layout: the two letters, a length byte of k + 6, two zeros, the type, the job id low byte
    // first, then the name. For example, job id 0x01020304 gives 04 03 02 01, and k 0 gives 10
    // bytes.
    if (k < 0 || k > kResetJobNameMax || (k > 0 && !name))
        return 0;
    out[0] = 'r';
    out[1] = 'j';
    out[2] = static_cast<BYTE>(k + 6);
    out[3] = 0;
    out[4] = 0;
    out[5] = type;
    for (int i = 0; i < 4; ++i)
        out[6 + i] = static_cast<BYTE>(jobId >> (8 * i));
    if (k)
        CopyMemory(out + 10, name, k);
    return k + 10;
}

// Zeroes the caller's length when one is given and yields 0 as the refused result.
int Refuse(int* length)
{
    if (length)
        *length = 0;
    return 0;
}

// The "rj" command escaped for an object identifier into escaped (room for
// every byte twice); its count, -1 for a bad name.
int WriteEscapedResetJob(DWORD jobId, BYTE type, const BYTE* name, int k, BYTE (&escaped)[2 * (10 + kResetJobNameMax)])
{
    // The escaped buffer holds two bytes for every plain byte, so escaping cannot run out of room.
    // Only a name refused by WriteResetJob gives -1.
    BYTE plain[10 + kResetJobNameMax];
    const int l = WriteResetJob(jobId, type, name, k, plain);
    return l ? EscapeTunnelBytes(plain, l, escaped, sizeof escaped) : -1;
}

} // namespace

int BuildInkInfoCommand(int slotIndex, BYTE out[6])
{
    // Slots 0 to 3 become 1 to 4 in the last byte; any other slot, or a null out, gives 0.
    if (slotIndex < 0 || slotIndex > 3 || !out)
        return 0;
    const BYTE command[6] = {'i', 'i', 0x02, 0x00, 0x01, static_cast<BYTE>(slotIndex + 1)};
    CopyMemory(out, command, sizeof command);
    return 6;
}

// Each byte becomes one base-128 sub-identifier. Bytes below 0x80 pass as they are, and a higher
// byte becomes 0x81 and b - 0x80. For example, 0x9A gives 0x81 0x1A, which decodes as 128 + 26.
// Room is checked before each byte, so -1 can leave part of out written.
int EscapeTunnelBytes(const BYTE* bytes, int count, BYTE* out, int outSize)
{
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE b = bytes[i];
        const int need = b < 0x80 ? 1 : 2;
        if (written + need > outSize)
            return -1;
        if (b < 0x80) {
            out[written++] = b;
        } else {
            out[written++] = 0x81;
            out[written++] = static_cast<BYTE>(b - 0x80);
        }
    }
    return written;
}

const SnmpTunnelSettings& DefaultSnmpTunnel()
{
    static const SnmpTunnelSettings settings = {"zokmar", 11101};
    return settings;
}

// ---------------------------------------------------------------------------

CQbApiEx::CQbApiEx(int kind, LPCWSTR name, DWORD channel, WORD modeMask)
    : CQbWorkerChannel(kind, name, channel, modeMask)
{
}

CQbApiEx::~CQbApiEx()
{
    // The worker is stopped before the channel is closed, and the close runs only for a handle
    // above 0.
    m_worker.Stop(true);
    if (IsOpen())
        CloseChannel();
}

int CQbApiEx::CommonQBSend(const BYTE* bytes, int length, BYTE** reply)
{
    CTraceScope trace(L"CQbApiEx::CommonQBSend");
    BYTE* received = nullptr;
    if (reply)
        *reply = nullptr;
    // The library's handles are above 0: anything else is no open channel.
    if (m_hChannel <= 0)
        return kQbChannelClosed;
    // The function pointer and handle are copied into locals for the call.
    const PFN_QBSEND send = m_functions.pfnSend;
    if (!send)
        return kQbNotBound;
    const int handle = m_hChannel;
    trace.Write(L"QBSend : before\n");
    const int result = Library([&] { return send(handle, bytes, length); });
    trace.Write(L"QBSend : after\n");
    trace.Write(L"Result : %d\n", result);
    // A failed send returns its code without reading any reply. Otherwise the result is the
    // reply's, and a reply the caller did not ask for is freed here.
    if (result < 0)
        return result;
    const int replyResult = GetPrinterReply(&received);
    if (reply)
        *reply = received;
    else
        delete[] received;
    return replyResult;
}

int CQbApiEx::ReceiveTwoCalls(DWORD timeoutMs, bool network, CTraceScope& trace, BYTE** buffer, int* count)
{
    *buffer = nullptr;
    *count = 0;
    const PFN_QBRECEIVE receive = m_functions.pfnReceive;
    const int handle = m_hChannel;
    if (handle <= 0)
        return kQbChannelClosed;
    if (!receive)
        return kQbNotBound;
    const int timeout = static_cast<int>(ScaledWait(timeoutMs));
    const auto call = [&](BYTE* block, int* size) {
        return Library([&] { return receive(handle, block, size, timeout); });
    };
    CQbTwoCallRead read;
    // The first call asks only for the size of the waiting reply.
    const QbReadResult asked = read.Ask(call);
    if (network)
        trace.Write(L"QBReceive(1st) : iResult = %d, iSize = %d\n", read.FirstResult(), read.Asked());
    switch (asked) {
    case QbReadResult::SizeGiven:
        break;
    // A 0 answer with a positive size still means a reply is waiting, so the loop goes on to the
    // second call.
    case QbReadResult::NoData:
        // A receive answers 0 with the length of a reply that waits.
        if (read.Asked() > 0)
            break;
        return 0;
    case QbReadResult::Busy:
    case QbReadResult::Failed:
        // A timeout from the library (kQbNoReply) is reported as 0, no reply, rather than as an
        // error.
        return read.Code() == kQbNoReply ? 0 : read.Code();
    default:
        return 0;
    }
    const QbReadResult fetched = read.Fetch(call);
    if (fetched == QbReadResult::NoMemory)
        return kQbBufferNeeded;
    // The size written back, never more than was asked for.
    const int got = read.Answered() > read.Asked() ? read.Asked() : read.Answered();
    if (network)
        trace.Write(L"QBReceive(2nd) : iResult = %d, iSize = %d\n", read.Code(), got);
    else
        trace.Write(L"iResult = %d, iSize = %d\n", read.Code(), got);
    if (fetched == QbReadResult::Busy || fetched == QbReadResult::Failed)
        return read.Code() == kQbNoReply ? 0 : read.Code();
    // A reply of 0 bytes is none.
    if (read.Length() == 0)
        return 0;
    *count = read.Length();
    *buffer = read.TakeBytes().release();
    return 1;
}

int CQbApiEx::GetPrinterReply(BYTE** reply)
{
    CTraceScope trace(L"CQbApiEx::GetPrinterReply");
    *reply = nullptr;
    BYTE* buffer = nullptr;
    int count = 0;
    // ReceiveTwoCalls gives 1 with a block; this method instead returns the byte count, or 0 or a
    // negative code passed through.
    const int result = ReceiveTwoCalls(kLocalReplyTimeoutMs, false, trace, &buffer, &count);
    if (result != 1)
        return result;
    *reply = buffer;
    return count;
}

int CQbApiEx::GetZunaReplacementReset(BYTE** reply)
{
    CTraceScope trace(L"CQbApiEx::GetZunaReplacementReset");
    return CommonQBSend(kCommandZunaReset, sizeof kCommandZunaReset, reply);
}

// ---------------------------------------------------------------------------

CQbApiEx2::CQbApiEx2(int kind, LPCWSTR name, DWORD channel, WORD modeMask) : CQbApiEx(kind, name, channel, modeMask) {}

int CQbApiEx2::GetPrinterReply(BYTE** reply)
{
    // Local channels get the raw reply without SNMP parsing.
    if (!IsNetworkChannel())
        return CQbApiEx::GetPrinterReply(reply);
    CTraceScope trace(L"CQbApiEx2::GetPrinterReply");
    *reply = nullptr;
    BYTE* buffer = nullptr;
    int count = 0;
    const int result = ReceiveTwoCalls(kNetworkReplyTimeoutMs, true, trace, &buffer, &count);
    if (result != 1)
        return result;
    trace.Write(L"< REAL DATA >\n");
    trace.WriteHex(buffer, count, L"Binary_Data:");
    std::unique_ptr<SnmpResponse> response(new (std::nothrow) SnmpResponse);
    const bool copied = response && response->SetBytes(buffer, count);
    delete[] buffer;
    if (!copied)
        return 0;
    if (!ParseSnmpResponse(*response)) {
        trace.Write(L"Packet result error\n");
        return 0;
    }
    SnmpTunnelReply found;
    const int replyCount = TakeTunnelReply(*response, reply, &found);
    // A negative binding count marks an SNMP error status in the response.
    if (found.nBindings < 0) {
        trace.Write(L"Packet error : error status = %d, error index = %d\n", response->bErrorStatus,
                    response->bErrorIndex);
        return 0;
    }
    trace.Write(L"iObjectIDNum : %d\n", found.nBindings);
    // Only a response with exactly one binding is taken; any other count gives 0.
    if (found.nBindings != 1)
        return 0;
    if (!found.pName) {
        trace.Write(L"Packet result error\n");
        return 0;
    }
    if (found.pName->bTag == kTagObjectId) {
        trace.Write(L"< OBJECT ID >\n");
        trace.WriteHex(found.pName->pValue, found.pName->nValueSize, L"Binary_Data:");
    }
    trace.Write(L"< VALUE >\n");
    trace.Write(L"iObjectValueLen = %d\n", found.nValueLength);
    return replyCount;
}

int CQbApiEx2::GetZunaReplacementReset(BYTE** reply)
{
    CTraceScope trace(L"CQbApiEx2::GetZunaReplacementReset");
    if (reply)
        *reply = nullptr;
    if (m_hChannel <= 0)
        return kQbChannelClosed;
    // The SNMP route needs a network channel that CheckPrintServer marked as type 1. Otherwise the
    // raw command goes out only on the selected local command channel, and any other case gives
    // -1.
    if (IsNetworkChannel() && m_nPrintServerType == 1)
        return GetZunaReplacementResetNetWork(reply);
    if (m_bSelected && m_selected.dwChannel == kQbLocalCommandChannel)
        return CommonQBSend(kCommandZunaReset, sizeof kCommandZunaReset, reply);
    return -1;
}

int CQbApiEx2::GetZunaReplacementResetNetWork(BYTE** reply)
{
    CTraceScope trace(L"CQbApiEx2::GetZunaReplacementResetNetWork");
    BYTE packet[kRemotePacketSize];
    const int length = MakeSnmpPacket(kCommandZunaReset, sizeof kCommandZunaReset, packet);
    return CommonQBSend(packet, length, reply);
}

int CQbApiEx2::GetPrinterStatus(BYTE** reply)
{
    CTraceScope trace(L"CQbApiEx2::GetPrinterStatus");
    BYTE packet[kRemotePacketSize];
    const int length = MakeSnmpPacket(kCommandStatusProbe, sizeof kCommandStatusProbe, packet);
    return CommonQBSend(packet, length, reply);
}

int CQbApiEx2::CheckPrintServer()
{
    CTraceScope trace(L"CQbApiEx2::CheckPrintServer");
    if (!IsNetworkChannel())
        return -1;
    // Only a network printer whose device ID lists D4 in its CMD: field is probed. In any other
    // case -1 returns and m_nPrintServerType keeps its value.
    const CWideString sets = DeviceIdField(GetDeviceIdForWorker(), L"CMD:");
    if (sets.IsEmpty() || !wcsstr(sets, L"D4"))
        return -1;
    BYTE* reply = nullptr;
    const int result = GetPrinterStatus(&reply);
    delete[] reply;
    // A status probe with a positive reply count marks type 1; a failed or empty probe marks type
    // 0.
    const int type = result > 0 ? 1 : 0;
    InterlockedExchange(&m_nPrintServerType, type);
    trace.Write(L"result : Print Server Type = %d\n", type);
    return type;
}

int CQbApiEx2::MakeSnmpPacket(const BYTE* command, int count, BYTE* out, const SnmpTunnelSettings& settings)
{
    CTraceScope trace(L"CQbApiEx2::MakeSnmpPacket");
    if (!out)
        return 0;
    static const BYTE kTunnelArcs[] = {0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
    BYTE prefix[32];
    // The prefix holds up to 10 enterprise bytes plus the 8 tunnel arcs, at most 18 of its 32
    // bytes.
    int prefixCount = WriteEnterpriseArcs(settings, prefix);
    CopyMemory(prefix + prefixCount, kTunnelArcs, sizeof kTunnelArcs);
    prefixCount += sizeof kTunnelArcs;
    // A positive count with a null command builds nothing, and the length is 0.
    const int length =
        (count > 0 && !command) ? 0 : WriteGetRequest(settings, prefix, prefixCount, command, count, out);
    trace.Write(L"packet length = %d\n", length);
    trace.WriteHex(out, length, L"SNMP packet:");
    return length;
}

int CQbApiEx2::BuildLocalRJcommand(DWORD jobId, BYTE type, const BYTE* name, int k, BYTE* out, int* length)
{
    if (!out)
        return Refuse(length);
    // The whole kRemotePacketSize is zeroed, so out must hold that many bytes even though only 10
    // + k are written.
    ZeroMemory(out, kRemotePacketSize);
    const int written = WriteResetJob(jobId, type, name, k, out);
    if (length)
        *length = written;
    return written;
}

int CQbApiEx2::BuildNetWkRJcommand(DWORD jobId, BYTE type, const BYTE* name, int k, BYTE* out, int* length,
                                   const SnmpTunnelSettings& settings)
{
    BYTE escaped[2 * (10 + kResetJobNameMax)];
    const int m = WriteEscapedResetJob(jobId, type, name, k, escaped);
    if (!out || m < 0)
        return Refuse(length);
    // The index arcs carry the plain, unescaped command length as l + 3, 8, 0, l. For example, k 4
    // gives l 14 and the arcs 17, 8, 0, 14. The prefix then uses at most 21 of its 40 bytes.
    const int l = k + 10;
    static const BYTE kResetArcs[] = {0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02};
    BYTE prefix[40];
    int prefixCount = WriteEnterpriseArcs(settings, prefix);
    CopyMemory(prefix + prefixCount, kResetArcs, sizeof kResetArcs);
    prefixCount += sizeof kResetArcs;
    prefix[prefixCount++] = static_cast<BYTE>(l + 3);
    prefix[prefixCount++] = 0x08;
    prefix[prefixCount++] = 0x00;
    prefix[prefixCount++] = static_cast<BYTE>(l);
    const int written = WriteGetRequest(settings, prefix, prefixCount, escaped, m, out);
    if (length)
        *length = written;
    return written;
}

int CQbApiEx2::BuildNetWkRJcommandMibD4(DWORD jobId, BYTE type, const BYTE* name, int k, BYTE* out, int* length,
                                        const SnmpTunnelSettings& settings)
{
    BYTE escaped[2 * (10 + kResetJobNameMax)];
    const int m = WriteEscapedResetJob(jobId, type, name, k, escaped);
    if (!out || m < 0)
        return Refuse(length);
    // Unlike BuildNetWkRJcommand, the escaped command goes under the same tunnel arcs as
    // MakeSnmpPacket, with no length arcs.
    const int written = MakeSnmpPacket(escaped, m, out, settings);
    if (length)
        *length = written;
    return written;
}
