#include "NativeTools/NearEqual.h"
#include "NativeTools/SmartPointers.h"
#include "NativeTools/Span.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>
#include <vector>

using namespace Talvor;

namespace
{
int Sum(Span<const int> values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}
} // namespace

TEST(Span, ViewsContainersWithoutCopying)
{
    std::vector<int> values{1, 2, 3, 4};
    Span<int> span(values);
    EXPECT_EQ(span.size(), 4);
    EXPECT_EQ(span.data(), values.data());
    span[1] = 20;
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(Sum(values), 28);
    EXPECT_EQ(Sum(span), 28); // Span<int> converts to Span<const int>
    EXPECT_EQ(Sum(span.subspan(2, 2)), 7);

    const std::array<int, 3> fixed{5, 6, 7};
    EXPECT_EQ(Sum(fixed), 18);
    int raw[] = {1, 1};
    EXPECT_EQ(Sum(raw), 2);

    const Span<const int> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(Sum(none), 0);
}

TEST(NearEqual, StrictBothWays)
{
    EXPECT_FALSE(NearEqual(1.0, 1.0, 0.0));
    EXPECT_TRUE(NearEqual(1.0, 1.5, 1.0));
    EXPECT_FALSE(NearEqual(1.0, 2.0, 1.0));
    EXPECT_FALSE(NearEqual(2.0, 1.0, 1.0));
    EXPECT_FALSE(NearEqual(1.0f, 1.0f, -1.0f));
    EXPECT_TRUE(NearEqual(1.0f, 1.00001f, 1e-4f));
}

TEST(NullDeleter, SharedPointerLeavesTheObjectAlone)
{
    int value = 3;
    {
        std::shared_ptr<int> shared(&value, NullDeleter());
        EXPECT_EQ(*shared, 3);
    }
    EXPECT_EQ(value, 3); // a delete of a stack object would have crashed
}
