/*
 * Checks that CObjectBase's destructor is virtual. Deleting a derived object through a base
 * pointer must run the derived destructor exactly once.
 */
#include "ObjectBase.h"
#include <gtest/gtest.h>

namespace {

class CCounted : public CObjectBase
{
public:
    explicit CCounted(int& destroyed) : m_destroyed(destroyed) {}
    ~CCounted() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST(ObjectBase, DeletingThroughTheBaseRunsTheDerivedDestructor)
{
    int destroyed = 0;
    CObjectBase* object = new CCounted(destroyed);
    delete object;
    EXPECT_EQ(1, destroyed);
}

} // namespace
