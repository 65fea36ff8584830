#pragma once
// The simulated printer's SNMP agent for the command tunnel: it reads an
// SNMPv1 GetRequest and builds the GetResponse that carries a command's
// reply. Written apart from the monitor's own encoder and decoder, so that
// the tests of those meet an independent peer.
#include <string>

struct QbSimGetRequest
{
    std::string community;
    std::string requestId; // contents of the request-id INTEGER
    std::string oid;       // contents of the one binding's OBJECT IDENTIFIER
};

// True when packet is exactly one GetRequest (version, community, PDU 0xA0
// with request id, error status, error index and one binding of an object
// identifier and NULL).
bool ParseGetRequest(const std::string& packet, QbSimGetRequest& request);

// The GetResponse (PDU 0xA2) to request: the same version, community,
// request id and object identifier, the error status and index given, and
// bindings copies of the binding whose value is an OCTET STRING of value.
// Lengths take the long form where they need it.
std::string BuildGetResponse(const QbSimGetRequest& request, const std::string& value, int errorStatus, int errorIndex,
                             int bindings);
