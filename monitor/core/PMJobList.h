#pragma once
// The jobs that a progress meter follows: a singly linked list of Windows job
// ids with the option each was registered with, in registration order. Not
// locked: the meter guards it.
#include <windows.h>
#include <memory>

class CPMJobList
{
public:
    CPMJobList() = default;
    virtual ~CPMJobList();
    CPMJobList(const CPMJobList&) = delete;
    CPMJobList& operator=(const CPMJobList&) = delete;

    // False when no node could be had (the job is then not in the list).
    bool Append(DWORD jobId, DWORD option);
    // Index of the job, -1 when it is not in the list.
    int Find(DWORD jobId) const;
    // Job id and option at an index; false past the end (outputs unchanged).
    bool GetAt(int index, DWORD* jobId, DWORD* option) const;
    // False when there is no node at the index.
    bool RemoveAt(int index);
    void RemoveAll();

    int GetCount() const { return m_count; }

private:
    struct Node
    {
        DWORD dwJobId;
        DWORD dwOption;
        std::unique_ptr<Node> pNext;
    };
    Node* NodeAt(int index) const;

    int m_count = 0;
    std::unique_ptr<Node> m_pHead; // each node owns the next
    Node* m_pTail = nullptr;       // the last node, not owned
};
