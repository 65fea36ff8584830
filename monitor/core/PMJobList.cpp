#include "PMJobList.h"
#include <new>

CPMJobList::~CPMJobList()
{
    RemoveAll();
}

bool CPMJobList::Append(DWORD jobId, DWORD option)
{
    Node* node = new (std::nothrow) Node{jobId, option, nullptr};
    if (!node)
        return false;
    if (m_pTail)
        m_pTail->pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    ++m_count;
    return true;
}

CPMJobList::Node* CPMJobList::NodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    Node* node = m_pHead;
    for (int i = 0; node && i < index; ++i)
        node = node->pNext;
    return node;
}

int CPMJobList::Find(DWORD jobId) const
{
    int index = 0;
    for (const Node* node = m_pHead; node; node = node->pNext, ++index)
        if (node->dwJobId == jobId)
            return index;
    return -1;
}

bool CPMJobList::GetAt(int index, DWORD* jobId, DWORD* option) const
{
    const Node* node = NodeAt(index);
    if (!node)
        return false;
    if (jobId)
        *jobId = node->dwJobId;
    if (option)
        *option = node->dwOption;
    return true;
}

bool CPMJobList::RemoveAt(int index)
{
    Node* node = NodeAt(index);
    if (!node)
        return false;
    Node* previous = index > 0 ? NodeAt(index - 1) : nullptr;
    if (previous)
        previous->pNext = node->pNext;
    else
        m_pHead = node->pNext;
    if (m_pTail == node)
        m_pTail = previous;
    delete node;
    --m_count;
    return true;
}

void CPMJobList::RemoveAll()
{
    while (m_pHead) {
        Node* next = m_pHead->pNext;
        delete m_pHead;
        m_pHead = next;
    }
    m_pTail = nullptr;
    m_count = 0;
}
