/*
 * Tests a vector of fixed capacity, here four ints: what does not fit is refused or cut off,
 * positions past the end do no harm, and equality looks only at the values in use.
 */
#include "core/utilities/StaticVector.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
using Small = velqo::utilities::StaticVector<int, 4>;

TEST (StaticVector, NeverGrowsPastItsCapacity)
{
    velqo::test::withoutAllocations ([]
    {
        Small values;

        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (values.push_back (i));

        EXPECT_TRUE (values.full());
        EXPECT_FALSE (values.push_back (99));
        EXPECT_FALSE (values.insert (0, 99));
        EXPECT_EQ (values, (Small { 0, 1, 2, 3 }));

        values.resize (10);
        EXPECT_EQ (values.size(), 4u);
    });
}

TEST (StaticVector, InitialiserListKeepsTheFirstValuesThatFit)
{
    const Small values { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ (values, (Small { 1, 2, 3, 4 }));
}

TEST (StaticVector, InsertAndEraseShiftTheRest)
{
    Small values { 1, 3 };

    EXPECT_TRUE (values.insert (1, 2));
    // An index equal to the size is still valid and appends.
    EXPECT_TRUE (values.insert (3, 4));
    EXPECT_FALSE (Small { 1 }.insert (2, 0)) << "an index past the end is refused";
    EXPECT_EQ (values, (Small { 1, 2, 3, 4 }));

    values.erase (1, 3);
    EXPECT_EQ (values, (Small { 1, 4 }));

    // The size is 2 here, so erasing at 5 does nothing, and the range 1 to 9 stops at the end.
    values.erase (5);
    values.erase (1, 9);
    EXPECT_EQ (values, (Small { 1 }));

    values.pop_back();
    // The vector is already empty, and popping again must leave it so.
    values.pop_back();
    EXPECT_TRUE (values.empty());
}

TEST (StaticVector, ComparisonIgnoresSlotsPastTheSize)
{
    Small a { 1, 2, 3 };
    Small b { 1, 2, 7 };
    a.pop_back();
    b.pop_back();

    EXPECT_EQ (a, b);
    EXPECT_NE (a, (Small { 1, 2, 3 }));
}
} // namespace
