#pragma once
// The decomposed form (NFD, by ICU) of a text: how many Greek texts are
// stored, a letter followed by its combining accents and breathings.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>

namespace tarsivel::test {

inline std::string decomposed(const std::string& s) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
    EXPECT_TRUE(U_SUCCESS(error));
    const icu::UnicodeString u = nfd->normalize(icu::UnicodeString::fromUTF8(s), error);
    EXPECT_TRUE(U_SUCCESS(error));
    std::string out;
    return u.toUTF8String(out);
}

} // namespace tarsivel::test
