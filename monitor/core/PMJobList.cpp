/*
 * A singly linked list of job id and option pairs that owns its nodes through unique_ptr links,
 * with a raw tail pointer and a count kept beside them. Append adds at the tail without a walk;
 * GetAt, Find and RemoveAt walk from the head by zero-based index. Removal must keep m_pTail and
 * m_count in step with the links.
 */
#include "PMJobList.h"
#include <new>
#include <utility>

CPMJobList::~CPMJobList()
{
    // Node by node: a long list needs no deep recursion.
    RemoveAll();
}

bool CPMJobList::Append(DWORD jobId, DWORD option)
{
    // On allocation failure the list is unchanged and false is returned.
    std::unique_ptr<Node> node(new (std::nothrow) Node{jobId, option, nullptr});
    if (!node)
        return false;
    // The raw pointer is taken before the move empties node.
    Node* const added = node.get();
    if (m_pTail)
        m_pTail->pNext = std::move(node);
    else
        m_pHead = std::move(node);
    m_pTail = added;
    ++m_count;
    return true;
}

CPMJobList::Node* CPMJobList::NodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    Node* node = m_pHead.get();
    // An index past the end gives null.
    for (int i = 0; node && i < index; ++i)
        node = node->pNext.get();
    return node;
}

int CPMJobList::Find(DWORD jobId) const
{
    int index = 0;
    // With duplicate ids the first index is returned.
    for (const Node* node = m_pHead.get(); node; node = node->pNext.get(), ++index)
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
    if (!NodeAt(index))
        return false;
    // A second walk finds the predecessor; index 0 links from the head instead. Example: removing
    // index 2 of 3 nulls index 1's link and makes it the tail.
    Node* previous = index > 0 ? NodeAt(index - 1) : nullptr;
    std::unique_ptr<Node>& link = previous ? previous->pNext : m_pHead;
    // Moved out first so the node stays alive while its successor is moved into the link; it is
    // freed at scope end.
    const std::unique_ptr<Node> node = std::move(link);
    link = std::move(node->pNext);
    if (m_pTail == node.get())
        m_pTail = previous;
    --m_count;
    return true;
}

void CPMJobList::RemoveAll()
{
    while (m_pHead)
        m_pHead = std::move(m_pHead->pNext);
    m_pTail = nullptr;
    m_count = 0;
}
