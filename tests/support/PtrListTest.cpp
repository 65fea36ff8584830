// The owning pointer list of the install-script tables.
#include "PtrList.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Values handed to DeleteInt, in the order the list deleted them. SetUp clears it for each test.
std::vector<int> g_deleted;

// The list calls this deleter for each item it drops. It logs the value and then frees it.
void DeleteInt(void* item)
{
    g_deleted.push_back(*static_cast<int*>(item));
    delete static_cast<int*>(item);
}

// GetHeadPosition is null for an empty list. GetNext returns the item at the position, advances
// it, and leaves it null after the last item.
std::vector<int> Walk(const CPtrList& list)
{
    std::vector<int> items;
    for (CPtrList::Position at = list.GetHeadPosition(); at;)
        items.push_back(*static_cast<int*>(list.GetNext(at)));
    return items;
}

class PtrListTest : public ::testing::Test
{
protected:
    void SetUp() override { g_deleted.clear(); }
};

TEST_F(PtrListTest, WalksFromTheHeadInTheOrderAppended)
{
    CPtrList list(DeleteInt);
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    EXPECT_EQ(nullptr, list.GetTail());
    // More than two blocks of nodes.
    std::vector<int> expected;
    // Twice the block size plus three forces the list past its second block of nodes.
    for (int i = 0; i < 2 * CPtrList::kBlockNodes + 3; ++i) {
        ASSERT_TRUE(list.AddTail(new int(i)));
        expected.push_back(i);
    }
    EXPECT_EQ(static_cast<int>(expected.size()), list.GetCount());
    EXPECT_EQ(expected, Walk(list));
    EXPECT_EQ(expected.back(), *static_cast<int*>(list.GetTail()));
    // Adding items never calls the deleter.
    EXPECT_TRUE(g_deleted.empty());
}

TEST_F(PtrListTest, RemoveTailDeletesTheLastItemAndReusesItsNode)
{
    CPtrList list(DeleteInt);
    for (int i = 0; i < CPtrList::kBlockNodes; ++i)
        list.AddTail(new int(i));
    // Only the last item is deleted. Its value is kBlockNodes - 1.
    list.RemoveTail();
    EXPECT_EQ(std::vector<int>{CPtrList::kBlockNodes - 1}, g_deleted);
    // The new item goes after the remaining items, at the spot the removed one left.
    list.AddTail(new int(100));
    std::vector<int> expected;
    for (int i = 0; i < CPtrList::kBlockNodes - 1; ++i)
        expected.push_back(i);
    expected.push_back(100);
    EXPECT_EQ(expected, Walk(list));

    // Down to empty and up again.
    while (list.GetCount())
        list.RemoveTail();
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    // RemoveTail on an empty list must do nothing, and the list must still accept items
    // afterwards.
    list.RemoveTail();
    list.AddTail(new int(7));
    EXPECT_EQ(std::vector<int>{7}, Walk(list));
}

TEST_F(PtrListTest, RemoveAllAndDestructionDeleteEveryItemOnce)
{
    {
        CPtrList list(DeleteInt);
        for (int i = 0; i < 12; ++i)
            list.AddTail(new int(i));
        // RemoveAll deletes all 12 items but leaves the list usable for new ones.
        list.RemoveAll();
        EXPECT_EQ(12u, g_deleted.size());
        EXPECT_EQ(0, list.GetCount());
        EXPECT_EQ(nullptr, list.GetHeadPosition());
        list.AddTail(new int(20));
        list.AddTail(new int(21));
        EXPECT_EQ((std::vector<int>{20, 21}), Walk(list));
    }
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(i);
    expected.push_back(20);
    expected.push_back(21);
    // Leaving scope deletes 20 and 21 after the first 12. Every value appears once, so nothing is
    // deleted twice.
    EXPECT_EQ(expected, g_deleted);
}

} // namespace
