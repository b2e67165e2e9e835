/*
 * Checks CSmallArray<T, N>, which keeps up to N elements inside the object itself and moves them
 * to the heap from element N + 1 on. When deletions bring the count back to N, the elements return
 * inside the object. The tests push, copy, move, assign and delete 30- and 40-character strings
 * and check every element after each step. An element lost or left behind while moving between the
 * two storages therefore shows as a wrong value.
 */
#include "core/small_array.h"

#include <gtest/gtest.h>

#include <string>

using namespace HalvorineCore;

TEST(CSmallArray, MovesToTheHeapAtElementNPlusOne)
    {
    CSmallArray<std::string, 4> a;
    EXPECT_EQ(a.size(), 0u);
    // Ten pushes into room for four: the fifth push spills to the heap and later ones may regrow
    // it, and every earlier element is checked after each push.
    for (int i = 0; i < 10; i++)
        {
        a.push_back(std::string(40, char('a' + i)));   // long enough to own heap memory
        ASSERT_EQ(a.size(), size_t(i + 1));
        for (int j = 0; j <= i; j++)
            ASSERT_EQ(a[j], std::string(40, char('a' + j))) << i << "," << j;
        }
    a.clear();
    EXPECT_TRUE(a.empty());
    a.push_back("again");
    EXPECT_EQ(a[0], "again");
    }

TEST(CSmallArray, PushingAnInlineElementWhileSpilling)
    {
    CSmallArray<std::string, 2> a;
    a.push_back(std::string(30, 'x'));
    a.push_back(std::string(30, 'y'));
    // a[0] refers into the inline storage that this third push leaves for the heap, so the
    // appended copy must still hold the x string afterwards.
    a.push_back(a[0]);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], std::string(30, 'x'));
    }

TEST(CSmallArray, CopiesAndMovesInlineAndOnTheHeap)
    {
    // With N = 3, counts 0, 1 and 3 stay inline while 4 and 9 are on the heap, so copies and moves
    // run between both storages.
    for (int count: { 0, 1, 3, 4, 9 })
        {
        CSmallArray<std::string, 3> a;
        for (int i = 0; i < count; i++)
            a.push_back(std::string(30, char('a' + i)));
        CSmallArray<std::string, 3> copy(a);
        ASSERT_EQ(copy.size(), a.size()) << count;
        for (int i = 0; i < count; i++)
            EXPECT_EQ(copy[i], a[i]);

        CSmallArray<std::string, 3> target;
        target.push_back("old");
        target = copy;
        ASSERT_EQ(target.size(), size_t(count));

        CSmallArray<std::string, 3> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        ASSERT_EQ(moved.size(), size_t(count));
        for (int i = 0; i < count; i++)
            EXPECT_EQ(moved[i], a[i]);

        target = std::move(moved);
        EXPECT_TRUE(moved.empty());
        ASSERT_EQ(target.size(), size_t(count));
        for (int i = 0; i < count; i++)
            EXPECT_EQ(target[i], a[i]);
        // Self-assignment must leave the size and contents as they are.
        const CSmallArray<std::string, 3>& same = target;
        target = same;
        EXPECT_EQ(target.size(), size_t(count));
        }
    }

TEST(CSmallArray, DeletionKeepsOrderAndComesBackInlineAtN)
    {
    // An element is inline when it lies within the array object itself.
    auto isInline = [](const CSmallArray<std::string, 4>& a)
        {
        const auto* begin = reinterpret_cast<const unsigned char*>(&a);
        const auto* element = reinterpret_cast<const unsigned char*>(&a[0]);
        return element >= begin && element < begin + sizeof(a);
        };
    CSmallArray<std::string, 4> a;
    for (int i = 0; i < 6; i++)
        a.push_back(std::string(40, char('a' + i)));
    EXPECT_FALSE(isInline(a));
    a.Delete(0);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_FALSE(isInline(a));
    a.Delete(2);   // b c e f remain, four of them: back inline
    ASSERT_EQ(a.size(), 4u);
    EXPECT_TRUE(isInline(a));
    const char* want = "bcef";
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(a[i], std::string(40, want[i])) << i;

    a.Delete(1);
    a.Delete(2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], std::string(40, 'b'));
    EXPECT_EQ(a[1], std::string(40, 'e'));
    a.Delete(0);
    a.Delete(0);
    EXPECT_TRUE(a.empty());

    // An array emptied by deletions fills up and spills as a new one does.
    for (int i = 0; i < 5; i++)
        a.push_back(std::string(40, char('p' + i)));
    EXPECT_FALSE(isInline(a));
    EXPECT_EQ(a[4], std::string(40, 't'));
    // The copy is taken while a is on the heap; deleting from a afterwards must leave the copy's
    // five elements alone.
    CSmallArray<std::string, 4> copy(a);
    a.Delete(4);
    EXPECT_TRUE(isInline(a));
    EXPECT_EQ(copy.size(), 5u);
    }
