/*
 * Simulates the printer communication library inside the calling process. Every exported call goes
 * through Run, which reads the shared scenario file and its use counts under the store's lock. Run
 * then applies any scripted delay, raise or fixed return, or else runs the call's own body, and
 * afterwards writes the counts back and appends one log line. Channel handles, pending replies and
 * wake events live in this object and so belong to one process, while status queues and rule
 * counts live in the store and are shared by all processes. Send chooses a reply rule and arms a
 * pending reply; Receive waits until that reply is due and then hands it over through the two-call
 * size protocol.
 */
#include "QbSimPrinter.h"
#include "QbSimSnmp.h"
#include "SimText.h"
#include <cstring>

namespace {

using simtext::Hex32;
using simtext::HexBytes;

// Quoted (see simtext::Quote); "null" for no text.
std::string Quote(const char* text)
{
    // A null text is logged as a bare null, so it stays distinct from a quoted empty string.
    return text ? simtext::Quote(text) : "null";
}

// "buffer=null|zeroed|dirty size=N": whether the caller's buffer was zeroed
// over the size it announced.
std::string BufferArgs(const BYTE* buffer, const int* size)
{
    std::string text = "buffer=";
    if (!buffer) {
        text += "null";
    } else {
        bool zeroed = true;
        // Only the announced size is checked, so when size is null or zero a non-null buffer
        // counts as zeroed.
        for (int i = 0; size && i < *size; ++i)
            zeroed = zeroed && buffer[i] == 0;
        text += zeroed ? "zeroed" : "dirty";
    }
    text += " size=";
    text += size ? std::to_string(*size) : "null";
    return text;
}

// The two-call size protocol: without a buffer (or with one too small) -4
// and the size; with room, the bytes (no terminator: the caller's zeroed
// extra byte ends texts) and okResult.
int Answer(const std::string& data, BYTE* buffer, int* size, int okResult, bool& delivered)
{
    delivered = false;
    const int needed = static_cast<int>(data.size());
    // size must not be null, and every caller checks it before calling. Example: 12 data bytes
    // with *size 8 give -4 and set *size to 12, and the caller retries with a buffer of at least
    // 12 bytes.
    if (!buffer || *size < needed) {
        *size = needed;
        return -4;
    }
    std::memcpy(buffer, data.data(), data.size());
    *size = needed;
    delivered = true;
    return okResult;
}

// The first action whose use count allows one more use; counts it.
const QbSimAction* TakeAction(const std::vector<const QbSimAction*>& actions, std::map<std::string, int>& state)
{
    // A times value of 0 means unlimited and is never counted. Counted actions are keyed in state
    // by their line's key, so once an action reaches its limit the next matching one is tried.
    for (const QbSimAction* a : actions) {
        if (a->times == 0)
            return a;
        int& used = state[QbSimLineKey(a->line)];
        if (used < a->times) {
            ++used;
            return a;
        }
    }
    return nullptr;
}

void RaiseNow(const QbSimAction& action)
{
    // access raises a real access violation by storing through a null pointer; otherwise the
    // scripted code is raised, marked non-continuable when the action asks for it.
    if (action.access) {
        // Through a volatile pointer, so the compiler emits a real store.
        volatile int* volatile target = nullptr;
        *target = 1;
    } else {
        RaiseException(action.exceptionCode, action.noncontinuable ? EXCEPTION_NONCONTINUABLE : 0, 0, nullptr);
    }
}

// A delay that a test may cut short by writing another scenario: a call
// that a test left hanging then lets go of the library at once.
void SleepUnlessRewritten(const CQbSimStore& store, const std::string& text, DWORD milliseconds)
{
    // Unsigned subtraction keeps elapsed correct even when the tick count wraps.
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < milliseconds; elapsed = GetTickCount() - start) {
        const DWORD left = milliseconds - elapsed;
        // Polls at least every 20 ms, reading the scenario under the lock; any change to its text
        // ends the delay early.
        Sleep(left < 20 ? left : 20);
        CQbSimLock lock(store);
        if (store.ReadScenario() != text)
            return;
    }
}

} // namespace

CQbSimPrinter::CQbSimPrinter(int initializeResult) : m_initializeResult(initializeResult) {}

bool CQbSimPrinter::NameAccepted(const CQbSimScenario& scenario, int kind, const char* name) const
{
    // Only kinds 0 and 1 with a non-empty name pass; when the scenario requires no name for that
    // kind, any name is accepted.
    if ((kind != 0 && kind != 1) || !name || !*name)
        return false;
    const std::string& required = scenario.RequiredName(kind);
    return required.empty() || required == name;
}

CQbSimPrinter::OpenChannelState* CQbSimPrinter::FindHandle(int handle)
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : &it->second;
}

int CQbSimPrinter::Run(const char* function, int stage, const std::string& args, int* size, bool needsInit,
                       const Body& body)
{
    // The store is opened on every call from the environment's path, so a rewritten scenario is
    // seen by the very next call.
    CQbSimStore store(CQbSimStore::PathFromEnvironment());
    // The log prefix is the process id, the thread id, the function, its arguments and the arrow,
    // for example "12 34 QBCloseChannel handle=1 -> ".
    const std::string prefix = std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                               " " + function + (args.empty() ? "" : " " + args) + " -> ";
    CQbSimScenario scenario;

    // A slow printer: wait before answering, without holding the lock, so
    // other callers go on meanwhile.
    DWORD delay = 0;
    bool cut = false;
    std::string delayedText;
    {
        CQbSimLock lock(store);
        const std::string text = store.ReadScenario();
        delayedText = text;
        // An unparsable scenario adds no delay here; the second pass below logs the parse error
        // and returns it.
        if (scenario.Parse(text)) {
            std::map<std::string, int> state = store.ReadState(text);
            // All matching delay actions add up, and counted ones apply only while still under
            // their times; the counts are written back before the lock is released.
            for (const QbSimAction* a : scenario.Actions(QbSimAction::Delay, function, stage)) {
                if (a->times != 0) {
                    int& used = state[QbSimLineKey(a->line)];
                    if (used >= a->times)
                        continue;
                    ++used;
                }
                delay += a->milliseconds;
                cut = cut || a->cut;
            }
            store.WriteState(text, state);
        }
    }
    // The delay is slept outside the lock. A cut delay ends early once the scenario text differs
    // from the text read above.
    if (delay && cut)
        SleepUnlessRewritten(store, delayedText, delay);
    else if (delay)
        Sleep(delay);

    const QbSimAction* raise = nullptr;
    int result = 0;
    {
        CQbSimLock lock(store);
        const std::string text = store.ReadScenario();
        // The scenario is parsed again because its text may have changed during the delay.
        if (!scenario.Parse(text)) {
            store.AppendLog(prefix + std::to_string(QBSIM_BAD_SCENARIO) +
                            " scenario=" + Quote(scenario.Error().c_str()));
            return QBSIM_BAD_SCENARIO;
        }
        std::map<std::string, int> state = store.ReadState(text);
        std::string line;
        // Precedence is a raise action first, then a return action, then the initialization check,
        // then the real body. Scripted actions therefore apply even before QBInitialize has been
        // called.
        raise = TakeAction(scenario.Actions(QbSimAction::Raise, function, stage), state);
        if (raise) {
            line = prefix +
                   (raise->access ? std::string("raise access") : "raise exception " + Hex32(raise->exceptionCode));
        } else if (const QbSimAction* ret = TakeAction(scenario.Actions(QbSimAction::Return, function, stage), state)) {
            result = ret->code;
            // A scripted return can also set the size the caller sees, but only when the call has
            // a size pointer.
            if (ret->hasSize && size)
                *size = ret->size;
            line = prefix + std::to_string(result) + (ret->hasSize && size ? " size=" + std::to_string(*size) : "");
        } else if (needsInit && m_initCount <= 0) {
            result = QBSIM_NOT_INITIALIZED;
            line = prefix + std::to_string(result);
        } else {
            // The body gets the parsed scenario and the shared counts for its own bookkeeping, and
            // it appends its log details to context.details.
            CallContext context{&scenario, &state, std::string()};
            result = body(context);
            line = prefix + std::to_string(result) + context.details;
        }
        // The counts and the log line are written even for a raise, so its use is counted before
        // the exception leaves this call.
        store.WriteState(text, state);
        store.AppendLog(line);
    }
    // Raised only after the lock is given back: the caller's guard may never
    // return to this frame.
    if (raise)
        RaiseNow(*raise);
    return result;
}

int CQbSimPrinter::Initialize()
{
    // Only a zero initialize result counts as initialized, and each successful initialization
    // needs its own release.
    return Run("QBInitialize", 0, "", nullptr, false, [this](CallContext&) {
        if (m_initializeResult == 0)
            ++m_initCount;
        return m_initializeResult;
    });
}

int CQbSimPrinter::Release()
{
    return Run("QBRelease", 0, "", nullptr, false, [this](CallContext&) {
        if (m_initCount <= 0)
            return static_cast<int>(QBSIM_NOT_INITIALIZED);
        // Only the release that brings the count to zero drops the open handles; a receive waiting
        // in WaitForReply keeps its own reference to its event.
        if (--m_initCount == 0)
            m_handles.clear(); // the library forgets the process's channels
        return 0;
    });
}

int CQbSimPrinter::GetDeviceID(int kind, const char* name, BYTE* buffer, int* size)
{
    const std::string args = "kind=" + std::to_string(kind) + " name=" + Quote(name) + " " + BufferArgs(buffer, size);
    // Stage 1 is the size query without a buffer and stage 2 is the call with one, so a scenario
    // can target either stage.
    return Run("QBGetDeviceID", buffer ? 2 : 1, args, size, true, [&](CallContext& c) {
        if (!size || !NameAccepted(*c.scenario, kind, name) || !c.scenario->HasDeviceId())
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        bool delivered = false;
        // On success the device ID's length is returned, and it is also written to *size.
        const int r =
            Answer(c.scenario->DeviceId(), buffer, size, static_cast<int>(c.scenario->DeviceId().size()), delivered);
        c.details = " size=" + std::to_string(*size);
        return r;
    });
}

int CQbSimPrinter::GetAvailableChannel(int kind, const char* name, BYTE* buffer, int* size)
{
    const std::string args = "kind=" + std::to_string(kind) + " name=" + Quote(name) + " " + BufferArgs(buffer, size);
    return Run("QBGetAvailableChannel", buffer ? 2 : 1, args, size, true, [&](CallContext& c) {
        if (!size || !NameAccepted(*c.scenario, kind, name))
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        const std::vector<QbSimChannel>& channels = c.scenario->Channels();
        // When there are no channels the call succeeds with size 0 and writes no bytes, rather
        // than returning -4.
        if (channels.empty()) {
            *size = 0;
            c.details = " size=0";
            return 0;
        }
        std::string list;
        for (const QbSimChannel& ch : channels) {
            // Each channel is eight little-endian bytes: four for the id, two for the mode and two
            // reserved. For example, id 0x101 starts the entry with 01 01 00 00.
            const unsigned char entry[8] = {
                static_cast<unsigned char>(ch.id),       static_cast<unsigned char>(ch.id >> 8),
                static_cast<unsigned char>(ch.id >> 16), static_cast<unsigned char>(ch.id >> 24),
                static_cast<unsigned char>(ch.mode),     static_cast<unsigned char>(ch.mode >> 8),
                static_cast<unsigned char>(ch.reserved), static_cast<unsigned char>(ch.reserved >> 8)};
            list.append(reinterpret_cast<const char*>(entry), sizeof entry);
        }
        bool delivered = false;
        // On success the result is the channel count, and the size is eight times that count.
        const int r = Answer(list, buffer, size, static_cast<int>(channels.size()), delivered);
        c.details = " size=" + std::to_string(*size);
        return r;
    });
}

int CQbSimPrinter::OpenChannel(int kind, const char* name, DWORD channel)
{
    const std::string args = "kind=" + std::to_string(kind) + " name=" + Quote(name) + " channel=" + Hex32(channel);
    return Run("QBOpenChannel", 0, args, nullptr, true, [&](CallContext& c) {
        if (!NameAccepted(*c.scenario, kind, name))
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        if (!c.scenario->FindChannel(channel))
            return static_cast<int>(QBSIM_NO_CHANNEL);
        // Each open takes the next value of this object's counter, so handle numbers are specific
        // to this process.
        const int handle = m_nextHandle++;
        OpenChannelState& open = m_handles[handle];
        open.channel = channel;
        // The event is manual-reset and starts unset. Close and ReceiveCancel set it to end a
        // wait, Send resets it, and the deleter closes it once the last shared holder lets go.
        open.wake.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr), [](void* event) {
            if (event)
                CloseHandle(event);
        });
        return handle;
    });
}

int CQbSimPrinter::CloseChannel(int handle)
{
    return Run("QBCloseChannel", 0, "handle=" + std::to_string(handle), nullptr, true, [&](CallContext&) {
        // A receive that waits on the handle ends now.
        if (OpenChannelState* open = FindHandle(handle))
            if (open->wake)
                SetEvent(open->wake.get());
        return m_handles.erase(handle) ? 0 : static_cast<int>(QBSIM_BAD_ARGUMENT);
    });
}

int CQbSimPrinter::GetStatus(int handle, BYTE* buffer, int* size)
{
    const std::string args = "handle=" + std::to_string(handle) + " " + BufferArgs(buffer, size);
    return Run("QBGetStatus", buffer ? 2 : 1, args, size, true, [&](CallContext& c) {
        OpenChannelState* open = FindHandle(handle);
        if (!open || !size)
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        c.details = " channel=" + Hex32(open->channel);
        const std::vector<QbSimStatus> queue = c.scenario->StatusQueue(open->channel);
        if (queue.empty())
            return 0;
        // The channel's queue is shared by every process; its last reply stays.
        int& consumed = (*c.state)["status:" + Hex32(open->channel)];
        // consumed is shared across processes through the state, and past the end the last entry
        // repeats. For example, a queue of 3 with consumed at 5 gives index 2.
        const size_t index = consumed < static_cast<int>(queue.size()) ? consumed : queue.size() - 1;
        const QbSimStatus& entry = queue[index];
        c.details += " entry=" + std::to_string(index);
        bool delivered = true;
        int r = 0;
        // Busy answers -17 and None answers 0 without touching the buffer; Error returns the
        // scripted code, and Bytes goes through the size protocol.
        switch (entry.kind) {
        case QbSimStatus::Busy:
            r = -17;
            break;
        case QbSimStatus::None:
            r = 0;
            break;
        case QbSimStatus::Error:
            r = entry.code;
            break;
        case QbSimStatus::Bytes:
            r = Answer(entry.bytes, buffer, size, static_cast<int>(entry.bytes.size()), delivered);
            c.details += " size=" + std::to_string(*size);
            break;
        }
        // The queue advances only when an entry is delivered, so a -4 size query sees the same
        // entry again on the call with a buffer.
        if (delivered && index + 1 < queue.size())
            consumed = static_cast<int>(index + 1);
        return r;
    });
}

void CQbSimPrinter::WaitForReply(int handle, int timeout)
{
    CQbSimStore store(CQbSimStore::PathFromEnvironment());
    std::shared_ptr<void> wake;
    DWORD wait = 0;
    {
        CQbSimLock lock(store);
        OpenChannelState* open = FindHandle(handle);
        // There is no wait when nothing is pending, when the receive was cancelled, or when the
        // reply is already due.
        if (!open || !open->pending || open->cancelled)
            return;
        // The signed difference of the tick counts survives wrap-around: a readyTick 100 ms ahead
        // gives 100.
        const LONG remaining = static_cast<LONG>(open->readyTick - GetTickCount());
        if (remaining <= 0)
            return;
        wait = static_cast<DWORD>(remaining);
        // A non-negative timeout caps the wait, while a negative one waits until the reply's due
        // time.
        if (timeout >= 0 && static_cast<DWORD>(timeout) < wait)
            wait = static_cast<DWORD>(timeout);
        // The event's shared pointer is copied so the event stays open if the handle is closed
        // during the wait, and the wait itself happens outside the lock.
        wake = open->wake;
    }
    if (wake)
        WaitForSingleObject(wake.get(), wait);
}

int CQbSimPrinter::Receive(int handle, BYTE* buffer, int* size, int timeout)
{
    const std::string args =
        "handle=" + std::to_string(handle) + " " + BufferArgs(buffer, size) + " timeout=" + std::to_string(timeout);
    // The wait comes before Run so that no lock is held while waiting; Run then decides whether
    // the reply has become due.
    WaitForReply(handle, timeout);
    return Run("QBReceive", buffer ? 2 : 1, args, size, true, [&](CallContext& c) {
        OpenChannelState* open = FindHandle(handle);
        if (!open || !size)
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        if (open->cancelled) {
            c.details = " cancelled=1";
            return -10;
        }
        if (!open->pending)
            return -10; // nothing will come: answer at once instead of waiting out the time
        // If the reply is still not due after the wait, because the timeout was shorter than the
        // delay, the reply stays pending for a later receive.
        if (static_cast<LONG>(open->readyTick - GetTickCount()) > 0) {
            c.details = " late=1"; // it comes after this receive gave up
            return -10;
        }
        bool delivered = false;
        const int r = Answer(open->reply, buffer, size, static_cast<int>(open->reply.size()), delivered);
        // Only a delivered reply is consumed; a -4 size query leaves it pending for the call that
        // brings a buffer.
        if (delivered) {
            c.details = " size=" + std::to_string(*size) + " data=" + HexBytes(open->reply.data(), open->reply.size());
            open->pending = false;
            open->reply.clear();
        } else {
            c.details = " size=" + std::to_string(*size);
        }
        return r;
    });
}

int CQbSimPrinter::Send(int handle, const BYTE* bytes, int length)
{
    // Null bytes or a non-positive length are logged as empty data, and the body then rejects
    // them.
    const std::string data = bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
    const std::string args = "handle=" + std::to_string(handle) + " length=" + std::to_string(length) +
                             " data=" + HexBytes(data.data(), data.size());
    return Run("QBSend", 0, args, nullptr, true, [&](CallContext& c) {
        OpenChannelState* open = FindHandle(handle);
        if (!open || !bytes || length <= 0)
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        c.details = " channel=" + Hex32(open->channel);
        // A new command: whatever the last one left unread is gone.
        open->pending = false;
        open->cancelled = false;
        open->reply.clear();
        if (open->wake)
            ResetEvent(open->wake.get());
        const QbSimReplyRule* rule = nullptr;
        // The first matching rule whose use count allows one more use is taken. Keys prefixed
        // "reply:" keep these counts apart from the status and action counts.
        for (const QbSimReplyRule* r : c.scenario->FindReplies(open->channel, data)) {
            if (r->times != 0) {
                int& used = (*c.state)["reply:" + QbSimLineKey(r->line)];
                if (used >= r->times)
                    continue;
                ++used;
            }
            rule = r;
            break;
        }
        // With no rule, or with a timeout rule, Send still reports the full length, and a later
        // Receive returns -10 at once because nothing is pending.
        if (!rule || rule->timeout) {
            c.details += " reply=none";
            return length;
        }
        if (rule->snmp) {
            // The printer's SNMP agent answers GetRequests only.
            QbSimGetRequest request;
            // Data that does not parse as a GetRequest leaves nothing pending.
            if (!ParseGetRequest(data, request)) {
                c.details += " reply=ignored";
                return length;
            }
            open->reply = BuildGetResponse(request, rule->reply, rule->errorStatus, rule->errorIndex, rule->bindings);
        } else {
            open->reply = rule->reply;
        }
        open->pending = true;
        // The due time is the send time plus the rule's after delay, and Receive compares against
        // it with signed tick arithmetic.
        open->readyTick = GetTickCount() + rule->after;
        c.details += " reply=" + std::to_string(open->reply.size());
        if (rule->after)
            c.details += " after=" + std::to_string(rule->after);
        return length;
    });
}

int CQbSimPrinter::ReceiveCancel(int handle)
{
    return Run("QBReceiveCancel", 0, "handle=" + std::to_string(handle), nullptr, true, [&](CallContext&) {
        OpenChannelState* open = FindHandle(handle);
        if (!open)
            return static_cast<int>(QBSIM_BAD_ARGUMENT);
        // Cancelling discards the pending reply and wakes any waiting receive. The cancelled flag
        // makes later receives return -10 until the next Send clears it.
        open->pending = false;
        open->cancelled = true;
        open->reply.clear();
        if (open->wake)
            SetEvent(open->wake.get());
        return 0;
    });
}

int CQbSimPrinter::SetOption()
{
    // These three calls do nothing beyond Run and need no initialization, yet scenario actions and
    // the log still apply to them.
    return Run("QBSetOption", 0, "", nullptr, false, [](CallContext&) { return 0; });
}

int CQbSimPrinter::GetOption()
{
    return Run("QBGetOption", 0, "", nullptr, false, [](CallContext&) { return 0; });
}

int CQbSimPrinter::GetEnvInfo()
{
    return Run("QBGetEnvInfo", 0, "", nullptr, false, [](CallContext&) { return 0; });
}
