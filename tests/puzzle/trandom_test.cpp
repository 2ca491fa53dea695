// The random source: one seed must give one sequence on every machine.
#include "puzzle/trandom.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Pins the numbers TRandom yields for given seeds, since boards built from a seed depend on them.
// FirstResults starts a new source each time, so sequences share no state.
std::vector<int32_t> FirstResults(uint32_t seed, int count) {
    TRandom random;
    random.SeedRandom(seed);
    std::vector<int32_t> results;
    for (int i = 0; i < count; ++i)
        results.push_back(random.NextRandom());
    return results;
}

TEST(TRandom, SeedsGiveTheirKnownSequences) {
    struct Case {
        uint32_t Seed;
        std::vector<int32_t> Expected;
    };
    const Case cases[] = {
        {0, {0, 346, 13854878}},
        {12345, {4271370, 1382990846, 2021515706}},
        // A full 32-bit seed makes the state's top bit matter; results must still stay below 2^31.
        {0xFFFFFFFFu, {19674, 386986254, 633379648}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstResults(c.Seed, 3), c.Expected) << "seed " << c.Seed;
}

TEST(TRandom, SeedOneIsSeedZeroShiftedByOneStep) {
    const auto zero = FirstResults(0, 50);
    // One result fewer, to match zero without its first. Seed 1 starts with 346, which is seed 0's
    // second result.
    const auto one = FirstResults(1, 49);
    EXPECT_EQ(one, std::vector<int32_t>(zero.begin() + 1, zero.end()));
}

TEST(TRandom, RandomBelowIsTheNextResultModuloN) {
    TRandom random;
    TRandom reference;
    random.SeedRandom(777);
    reference.SeedRandom(777);
    for (int32_t n : {1, 3, 4, 20, 400})
        EXPECT_EQ(random.RandomBelow(n), reference.NextRandom() % n) << "n " << n;
}

// Zero must be caught before the modulo, which would divide by zero, and before the draw, so the
// state stays as it was.
TEST(TRandom, RandomBelowZeroDrawsNothing) {
    TRandom random;
    random.SeedRandom(99);
    const uint64_t before = random.State();
    EXPECT_EQ(random.RandomBelow(0), 0);
    EXPECT_EQ(random.State(), before);
}

} // namespace
