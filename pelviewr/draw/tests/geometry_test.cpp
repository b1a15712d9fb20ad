#include <gtest/gtest.h>

#include "pelvwr/draw/geometry.h"

using namespace pelvwr::draw;

TEST(Geometry, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(18, 200, 72), 50);
    EXPECT_EQ(MulDiv(50, 72, 200), 18);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}
