/*
 * Checks how a list of pointers keeps its head, tail, count and cursor in step while values are
 * appended, walked and removed. get_next hands out values until it returns null, and
 * remove_current acts on the value handed out last, so it needs a get_next after the latest
 * rewind.
 */
#include <gtest/gtest.h>

#include "platform/pointer_list.h"

namespace {

// The list holds addresses, so the checks compare &values[i] and not the numbers.
int values[3] = {1, 2, 3};

void fill(PointerList& list) {
    for (int& v : values) ASSERT_TRUE(list.append(&v));
}

TEST(PointerList, RemoveCurrentNeedsAValueReturnedSinceRewind) {
    PointerList list;
    EXPECT_FALSE(list.remove_current());  // empty
    fill(list);
    list.rewind();
    EXPECT_FALSE(list.remove_current());
    EXPECT_EQ(list.count, 3u);
}

TEST(PointerList, RemovingAtTheEndsKeepsHeadTailAndCursorRight) {
    {  // after the end of iteration the last value is removed
        PointerList list;
        fill(list);
        list.rewind();
        while (list.get_next()) {
        }
        EXPECT_TRUE(list.remove_current());
        EXPECT_EQ(list.count, 2u);
        EXPECT_EQ(list.tail->value, &values[1]);
        EXPECT_EQ(list.tail->next, nullptr);
        EXPECT_EQ(list.get_next(), &values[0]);  // cursor back at the head
    }
    {  // the first value
        PointerList list;
        fill(list);
        list.rewind();
        list.get_next();
        EXPECT_TRUE(list.remove_current());
        EXPECT_EQ(list.head->value, &values[1]);
    }
    {  // the only value
        PointerList list;
        list.append(&values[0]);
        // No rewind is needed first: appending to an empty list already puts the cursor on the new
        // value.
        list.get_next();
        EXPECT_TRUE(list.remove_current());
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.cursor, nullptr);
        EXPECT_EQ(list.tail, nullptr);
        EXPECT_EQ(list.count, 0u);
    }
}

TEST(PointerList, AppendAfterTheEndLeavesTheCursorUnlessTheListWasEmpty) {
    PointerList list;
    list.append(&values[0]);
    EXPECT_EQ(list.get_next(), &values[0]);
    EXPECT_EQ(list.get_next(), nullptr);
    list.append(&values[1]);
    // A walk that has ended stays ended; the new value is reached only after rewind.
    EXPECT_EQ(list.get_next(), nullptr);
    list.rewind();
    EXPECT_EQ(list.get_next(), &values[0]);
    EXPECT_EQ(list.get_next(), &values[1]);

    PointerList fresh;
    fresh.append(&values[2]);
    EXPECT_EQ(fresh.get_next(), &values[2]);
}

}  // namespace
