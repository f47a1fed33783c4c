/*
 * Pins hash results to stored numbers, so a changed algorithm shows up even if it is consistent
 * with itself.
 */
#include <gtest/gtest.h>

#include "engine/core/Hash.h"

// The last case is one character of two UTF-8 bytes, both above 0x7f, where the signedness of char
// could matter.
TEST(Hash, TextHashGoldenValues) {
    struct Case {
        const char* text;
        uint32_t want;
    } cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}, {"\xc3\xa9", 0x1e9de8c1u}};
    for (const Case& c : cases) EXPECT_EQ(engine::hash32(c.text), c.want) << c.text;
}

TEST(Hash, IntegerMixGoldenValues) {
    struct Case {
        uint32_t in, want;
    } cases[] = {
        {0, 0}, {1, 0x688990c0u}, {2, 0xd1132181u}, {0xffffffffu, 0x6768824au}, {12345, 0x912efcf7u}};
    for (const Case& c : cases) EXPECT_EQ(engine::hash_u32(c.in), c.want) << c.in;
}

TEST(Hash, CombineDependsOnOrder) {
    EXPECT_NE(engine::hash_combine(1, 2), engine::hash_combine(2, 1));
    EXPECT_EQ(engine::hash_combine(1, 2), engine::hash_combine(1, 2));
}
