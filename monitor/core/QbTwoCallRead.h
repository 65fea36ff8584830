#pragma once
// The communication library's fetch of an answer of variable size in two
// calls (a status reply, a command reply): the first call, without a buffer,
// answers -4 and the size; the second gets a zeroed block of size + 1 bytes,
// so that a zero byte always follows what the library wrote. The reader only
// tells what the calls answered; each caller maps that to its own codes and
// writes its own trace lines, between the two steps where it needs to.
#include "QbApiBase.h"
#include <memory>
#include <new>

enum class QbReadResult
{
    SizeGiven, // Ask: a size above 0 came (with -4, or with a reply length at once); Fetch next
    Data,      // Fetch: the call answered above 0; its bytes are in the block
    NoData,    // a call answered 0 (the first: nothing to read yet; the second: nothing came)
    Busy,      // a call answered -17 (kQbBusy)
    Failed,    // a call answered another negative value (Code()), the second call's -4 too
    NoSize,    // Ask: -4 or a reply length, but a size of 0 or less
    NoMemory,  // Fetch: no block for the answer (none to be had, or a size above
               // kQbMaxAnswerBytes); the second call was not made
};

class CQbTwoCallRead
{
public:
    CQbTwoCallRead() = default;
    CQbTwoCallRead(const CQbTwoCallRead&) = delete;
    CQbTwoCallRead& operator=(const CQbTwoCallRead&) = delete;

    // Both steps: Ask, then Fetch when a size came. call(buffer, &size) is the
    // library's function on the caller's other arguments; its result is the
    // library's.
    template <class Call>
    QbReadResult Read(Call&& call)
    {
        const QbReadResult asked = Ask(call);
        return asked == QbReadResult::SizeGiven ? Fetch(call) : asked;
    }

    // The first call: call(nullptr, &size) with size 0.
    template <class Call>
    QbReadResult Ask(Call&& call)
    {
        m_block.reset();
        m_nStage = 1;
        m_nAnswered = 0;
        int size = 0;
        m_nCode = call(static_cast<BYTE*>(nullptr), &size);
        m_nFirst = m_nCode;
        m_nAsked = size;
        if (m_nCode == kQbBufferNeeded || m_nCode > 0)
            return size > 0 ? QbReadResult::SizeGiven : QbReadResult::NoSize;
        return Classify(m_nCode);
    }

    // The second call: call(block, &size) with a zeroed block of Asked() + 1
    // bytes (one byte for a size of 0 or less) and size = Asked(). It also
    // follows an Ask that gave no size where a caller's rule says so. A size
    // above kQbMaxAnswerBytes is refused (NoMemory) without a block.
    template <class Call>
    QbReadResult Fetch(Call&& call)
    {
        m_nStage = 2;
        m_nCode = 0;
        m_nAnswered = 0;
        m_block.reset();
        if (m_nAsked > kQbMaxAnswerBytes)
            return QbReadResult::NoMemory;
        const size_t bytes = static_cast<size_t>(m_nAsked > 0 ? m_nAsked : 0) + 1;
        // Held here while the library runs: a worker given up meanwhile
        // leaves by an exception, which frees it.
        m_block.reset(new (std::nothrow) BYTE[bytes]());
        if (!m_block)
            return QbReadResult::NoMemory;
        int size = m_nAsked;
        m_nCode = call(m_block.get(), &size);
        m_nAnswered = size;
        // Whatever the library wrote, the answer ends within the block.
        m_block[bytes - 1] = 0;
        return m_nCode > 0 ? QbReadResult::Data : Classify(m_nCode);
    }

    // The call that gave the last result (1 or 2) and its result.
    int Stage() const { return m_nStage; }
    int Code() const { return m_nCode; }
    int FirstResult() const { return m_nFirst; }
    // The size the first call wrote back.
    int Asked() const { return m_nAsked; }
    // The size the second call wrote back, as it wrote it.
    int Answered() const { return m_nAnswered; }
    // What the block holds of the second call's answer: Answered() within 0
    // to Asked(); 0 when that call failed or was not made.
    int Length() const
    {
        const int length = m_nAnswered < m_nAsked ? m_nAnswered : m_nAsked;
        return m_nStage == 2 && m_nCode >= 0 && length > 0 ? length : 0;
    }
    // The block of the second call (Asked() + 1 bytes, the last one 0); null
    // before Fetch and after TakeBytes.
    const BYTE* Bytes() const { return m_block.get(); }
    std::unique_ptr<BYTE[]> TakeBytes() { return std::move(m_block); }

private:
    static QbReadResult Classify(int code)
    {
        if (code == 0)
            return QbReadResult::NoData;
        return code == kQbBusy ? QbReadResult::Busy : QbReadResult::Failed;
    }

    std::unique_ptr<BYTE[]> m_block;
    int m_nStage = 0;
    int m_nCode = 0;
    int m_nFirst = 0;
    int m_nAsked = 0;
    int m_nAnswered = 0;
};
