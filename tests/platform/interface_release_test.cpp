#include <gtest/gtest.h>

#include "platform/interface_release.h"

namespace {

struct Counted {
    int releases = 0;
    unsigned long Release() { return static_cast<unsigned long>(++releases); }
};

// Device loss and shutdown both release the same pointers: the second pass must find nothing.
TEST(InterfaceRelease, ReleasesOnceAndLeavesNull) {
    Counted object;
    Counted* pointer = &object;
    release_interface(pointer);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(object.releases, 1);
    release_interface(pointer);
    EXPECT_EQ(object.releases, 1);
}

}  // namespace
