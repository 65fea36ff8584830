#pragma once
// A doubly linked list of pointers that owns its items. Nodes are allocated
// in blocks of ten and go back to a free list when their item is removed; the
// blocks are freed when the list is emptied. Appends at the tail, walks from
// the head. Not locked: its owner guards it.
#include <windows.h>

class CPtrList
{
public:
    // Deletes one item; called for every item the list drops.
    typedef void (*DeleteItemProc)(void* item);
    // A place in the list for walking; null past the end.
    typedef struct CPtrListNode* Position;

    explicit CPtrList(DeleteItemProc deleteItem);
    virtual ~CPtrList();
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;

    // Appends item and takes it over; false when no node could be allocated
    // (the item is then deleted).
    bool AddTail(void* item);
    // Deletes the last item; nothing when the list is empty.
    void RemoveTail();
    // Deletes every item and frees the node blocks.
    void RemoveAll();

    int GetCount() const { return m_count; }
    // The last item (owned by the list), null when empty.
    void* GetTail() const;
    Position GetHeadPosition() const { return m_head; }
    // The item at position (owned by the list); moves position to the next.
    void* GetNext(Position& position) const;

    // Nodes per allocated block.
    static const int kBlockNodes = 10;

private:
    CPtrListNode* NewNode();

    DeleteItemProc m_deleteItem;
    CPtrListNode* m_head = nullptr;
    CPtrListNode* m_tail = nullptr;
    CPtrListNode* m_free = nullptr;           // unused nodes of the blocks
    struct CPtrListBlock* m_blocks = nullptr; // owned, process heap
    int m_count = 0;
};
