/*
 * Checks that CHeapString::Assign stores its own copy of the source, replaces any earlier value,
 * and goes back to null when given null.
 */
#include "HeapString.h"
#include <gtest/gtest.h>

namespace {

TEST(HeapString, AssignCopiesAndReplaces)
{
    CHeapString text;
    EXPECT_EQ(nullptr, text.Get());
    WCHAR source[] = L"first";
    ASSERT_TRUE(text.Assign(source));
    source[0] = L'F';
    EXPECT_STREQ(L"first", text.Get()) << "a copy, not the caller's buffer";
    ASSERT_TRUE(text.Assign(L"second"));
    EXPECT_STREQ(L"second", text.Get());
    ASSERT_TRUE(text.Assign(nullptr));
    EXPECT_EQ(nullptr, text.Get());
}

} // namespace
