/*
 * Checks that CSmallArray keeps up to four pointers inline, with an odd storage word holding twice
 * the count plus one. A fifth element moves it to the heap, where the word is even. Deleting back
 * down to four returns it inline.
 */
#include "routing/algorithms/small_array.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace HalvorineCore;

namespace {

// Copies the contents out through the iterators so they compare in order.
std::vector<int*> Elements(const CSmallArray<int*, 4>& aArray)
    {
    return std::vector<int*>(aArray.begin(), aArray.end());
    }

TEST(CSmallArray, MovesToTheHeapPastFourAndBackAtFour)
    {
    int v[6] = { };
    CSmallArray<int*, 4> array;
    EXPECT_EQ(array.Word(), 0u);
    EXPECT_TRUE(array.empty());
    for (int i = 0; i < 4; i++)
        {
        array.push_back(&v[i]);
        // After the third push, i is 2 and the word is 7.
        EXPECT_EQ(array.Word(), uintptr_t(2 * (i + 1) + 1));
        }
    array.push_back(&v[4]);
    EXPECT_EQ(array.Word() & 1, 0u);
    EXPECT_EQ(Elements(array), (std::vector<int*> { &v[0], &v[1], &v[2], &v[3], &v[4] }));

    // Copies and moves of a heap list own their own vector.
    CSmallArray<int*, 4> copy = array;
    // The copy keeps 5 elements, so it does not share the original's heap vector.
    array.push_back(&v[5]);
    EXPECT_EQ(copy.size(), 5u);
    CSmallArray<int*, 4> moved = std::move(copy);
    EXPECT_EQ(moved.size(), 5u);

    array.Delete(1);
    array.Delete(4);
    // From v0..v5, Delete(1) drops v1 and Delete(4) then drops v5, leaving four elements inline: 2
    // * 4 + 1.
    EXPECT_EQ(array.Word(), 9u);
    EXPECT_EQ(Elements(array), (std::vector<int*> { &v[0], &v[2], &v[3], &v[4] }));
    array.Delete(0);
    EXPECT_EQ(Elements(array), (std::vector<int*> { &v[2], &v[3], &v[4] }));
    while (!array.empty())
        array.Delete(array.size() - 1);
    // An array emptied this way holds word 1, not the 0 of a new one.
    EXPECT_EQ(array.Word(), 1u);

    moved.Delete(2);
    EXPECT_EQ(moved.Word(), 9u);
    EXPECT_EQ(Elements(moved), (std::vector<int*> { &v[0], &v[1], &v[3], &v[4] }));
    }

} // namespace
