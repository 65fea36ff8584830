/*
 * Owns a doubly linked list of item pointers whose nodes come from heap blocks of kBlockNodes
 * each. Removed nodes go back to a singly linked free list through their next field, and the
 * blocks are freed only by RemoveAll. Every item the list drops goes to the deleter given at
 * construction.
 */
#include "PtrList.h"

struct CPtrListNode
{
    CPtrListNode* next;
    CPtrListNode* previous;
    void* item;
};

struct CPtrListBlock
{
    CPtrListBlock* next;
    CPtrListNode nodes[CPtrList::kBlockNodes];
};

CPtrList::CPtrList(DeleteItemProc deleteItem) : m_deleteItem(deleteItem) {}

CPtrList::~CPtrList()
{
    RemoveAll();
}

CPtrListNode* CPtrList::NewNode()
{
    if (!m_free) {
        // A new block is zeroed and all its nodes are pushed onto the free list, so the heap is
        // asked only when the free list is empty.
        auto* block = static_cast<CPtrListBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CPtrListBlock)));
        if (!block)
            return nullptr;
        block->next = m_blocks;
        m_blocks = block;
        for (CPtrListNode& node : block->nodes) {
            node.next = m_free;
            m_free = &node;
        }
    }
    CPtrListNode* node = m_free;
    m_free = node->next;
    return node;
}

bool CPtrList::AddTail(void* item)
{
    CPtrListNode* node = NewNode();
    if (!node) {
        // Taking over the item means deleting it when it cannot be stored.
        if (item)
            m_deleteItem(item);
        return false;
    }
    node->item = item;
    node->next = nullptr;
    node->previous = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return true;
}

void CPtrList::RemoveTail()
{
    CPtrListNode* node = m_tail;
    if (!node)
        return;
    m_tail = node->previous;
    if (m_tail)
        m_tail->next = nullptr;
    else
        m_head = nullptr;
    --m_count;
    if (node->item)
        m_deleteItem(node->item);
    // The node keeps its block; only RemoveAll gives the memory back.
    node->item = nullptr;
    node->next = m_free;
    m_free = node;
}

void CPtrList::RemoveAll()
{
    for (CPtrListNode* node = m_head; node; node = node->next)
        if (node->item)
            m_deleteItem(node->item);
    // The free list points into the blocks freed below, so it is cleared with them.
    m_head = m_tail = m_free = nullptr;
    m_count = 0;
    while (m_blocks) {
        CPtrListBlock* next = m_blocks->next;
        HeapFree(GetProcessHeap(), 0, m_blocks);
        m_blocks = next;
    }
}

void* CPtrList::GetTail() const
{
    return m_tail ? m_tail->item : nullptr;
}

void* CPtrList::GetNext(Position& position) const
{
    // position must not be null; a walk stops once GetNext has made it null.
    void* item = position->item;
    position = position->next;
    return item;
}
