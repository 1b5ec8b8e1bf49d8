// The fixed-size names of the resource records: cut at 31 characters, compared ignoring case,
// and the random name of a record made without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "compat/crt/rand.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"

namespace {

TEST(ResourceName, SetCutsAt31AndEqualsIgnoresCase) {
    ResourceName name;
    name.set(std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(name.text), std::string(31, 'a'));
    name.set("Nave_Principal");
    EXPECT_TRUE(name.equals("NAVE_principal"));
    EXPECT_FALSE(name.equals("nave"));
    EXPECT_FALSE(name.equals(nullptr));
}

TEST(ResourceName, RandomNameWritesTheSecondNumberAtByteEight) {
    crt::srand(7);
    auto number = [] {
        u32 a = crt::rand() % 255, b = crt::rand() % 255, c = crt::rand() % 255, d = crt::rand() % 255;
        return ((a * 255 + b) * 257 + c) * 255 + d;
    };
    u32 first = number(), second = number();
    char expected[40];
    std::snprintf(expected, sizeof expected, "%x", first);
    if (std::string(expected).size() == 8) std::snprintf(expected + 8, 32, "%x", second);

    crt::srand(7);
    ResourceName name = {};
    name.make_random();
    EXPECT_STREQ(name.text, expected);
}

}  // namespace
