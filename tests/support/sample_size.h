// Test support: the size of a random sample that a test compares with an independent program. A
// build with the sanitizers runs several times slower, so there a test compares a smaller sample of
// the same comparison; the suites whose names end in "Full" compare the whole set in every build.
#pragma once

namespace HalvorineTest {

/** aPlain in a build without the sanitizers, aSanitized in one with them. */
constexpr unsigned SampleSize(unsigned aPlain, unsigned aSanitized)
    {
#ifdef HALVORINE_TEST_SANITIZED
    (void)aPlain;
    return aSanitized;
#else
    (void)aSanitized;
    return aPlain;
#endif
    }

} // namespace HalvorineTest
