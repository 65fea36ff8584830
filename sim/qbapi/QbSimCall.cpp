// qbsimcall: a second process on the simulated printer. It binds the
// communication library by name, as the monitor does, runs the operations of
// its command line in order and prints one line per operation:
//   qbsimcall [--dll FILE] [--kind N] [--name NAME] OP...
//   OP: init | release | deviceid | channels | open <id> | status | send <hex> | close
//   output: "<op> <result> [<hex bytes>]"
// Exit code 0 when every function was found, 2 otherwise.
#include "QbSimApi.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintBytes(const char* op, int result, const std::vector<BYTE>& bytes)
{
    std::printf("%s %d", op, result);
    if (!bytes.empty())
        std::printf(" ");
    for (BYTE b : bytes)
        std::printf("%02x", b);
    std::printf("\n");
}

// The two-call size protocol: size first, then a zeroed buffer of size + 1.
template <class Call>
int TwoCalls(Call call, std::vector<BYTE>& bytes)
{
    int size = 0;
    int r = call(nullptr, &size);
    if (r != -4 || size <= 0)
        return r;
    std::vector<BYTE> buffer(size + 1, 0);
    r = call(buffer.data(), &size);
    if (r >= 0)
        bytes.assign(buffer.begin(), buffer.begin() + size);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dll = "QBAPI.DLL";
    std::string name = "Sim Printer";
    int kind = 1;
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-' && argv[first][1] == '-'; first += 2) {
        if (!std::strcmp(argv[first], "--dll"))
            dll = argv[first + 1];
        else if (!std::strcmp(argv[first], "--kind"))
            kind = std::atoi(argv[first + 1]);
        else if (!std::strcmp(argv[first], "--name"))
            name = argv[first + 1];
    }
    CQbSimApi api;
    if (!api.Load(std::wstring(dll.begin(), dll.end()).c_str())) {
        std::printf("load failed %lu\n", GetLastError());
        return 2;
    }
    if (!api.Complete()) {
        std::printf("bind failed\n");
        return 2;
    }
    int handle = 0;
    for (int i = first; i < argc; ++i) {
        const std::string op = argv[i];
        std::vector<BYTE> bytes;
        int r = 0;
        if (op == "init") {
            r = api.Initialize();
        } else if (op == "release") {
            r = api.Release();
        } else if (op == "deviceid") {
            r = TwoCalls([&](BYTE* b, int* s) { return api.GetDeviceID(kind, name.c_str(), b, s); }, bytes);
        } else if (op == "channels") {
            r = TwoCalls([&](BYTE* b, int* s) { return api.GetAvailableChannel(kind, name.c_str(), b, s); }, bytes);
        } else if (op == "open" && i + 1 < argc) {
            r = api.OpenChannel(kind, name.c_str(), std::strtoul(argv[++i], nullptr, 0));
            if (r > 0)
                handle = r;
        } else if (op == "status") {
            r = TwoCalls([&](BYTE* b, int* s) { return api.GetStatus(handle, b, s); }, bytes);
        } else if (op == "send" && i + 1 < argc) {
            const std::string hex = argv[++i];
            std::vector<BYTE> data;
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                data.push_back(static_cast<BYTE>(std::strtoul(hex.substr(k, 2).c_str(), nullptr, 16)));
            r = api.Send(handle, data.data(), static_cast<int>(data.size()));
            if (r >= 0)
                r = TwoCalls([&](BYTE* b, int* s) { return api.Receive(handle, b, s, 5000); }, bytes);
        } else if (op == "close") {
            r = api.CloseChannel(handle);
        } else {
            std::printf("unknown operation %s\n", op.c_str());
            return 2;
        }
        PrintBytes(op.c_str(), r, bytes);
    }
    std::fflush(stdout);
    return 0;
}
