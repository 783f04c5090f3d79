/*
 * Tests list and file helpers that take vectors by reference and change them in place: counting
 * the lines of a text file, extracting duplicates, collapsing adjacent repeats, reversing,
 * appending, and converting between int and string lists. Where a routine reports problems or runs
 * a loop, the test installs RecordingServices through ScopedServices, so it can count messages and
 * background-hook calls within its own scope.
 */
#include "core/util/lists.h"
#include "core/util/services.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

using namespace tarsivel;
namespace fs = std::filesystem;

using Ints = std::vector<int32_t>;
using Strs = std::vector<std::string>;

TEST(Lists, CountTextFileLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base = dir.path().toStdString();
    // LF, CR LF and a lone CR each end a line, and a last line without an ending still counts, so
    // "a\r\nb\rc" has three lines and "\r\n\r\n" has two.
    const std::pair<const char*, int32_t> cases[] = {
        {"a\nb\n", 2}, {"a\nb", 2}, {"\n", 1}, {"", 0}, {"a\r\nb\rc", 3}, {"\r\n\r\n", 2},
    };
    int k = 0;
    for (const auto& [content, count] : cases) {
        fs::path f = base / "f";
        f += std::to_string(k++);
        std::ofstream(f, std::ios::binary) << content;
        // Each case writes its own file in binary mode, so the CR bytes reach the counter
        // unchanged.
        EXPECT_EQ(mDataMod_CountTextFileLines(f), count) << content;
    }
    // An empty path and a missing file both count as zero lines without throwing. A folder, which
    // exists but cannot be read as text, throws std::runtime_error.
    EXPECT_EQ(mDataMod_CountTextFileLines(fs::path()), 0);
    EXPECT_EQ(mDataMod_CountTextFileLines(base / "missing"), 0);
    // A folder exists but cannot be read as a text: a failure for the caller.
    EXPECT_THROW(mDataMod_CountTextFileLines(base), std::runtime_error);
}

TEST(Lists, ExtractDuplicateInts) {
    struct Case { Ints in, values, dups; };
    // Values come back sorted with each value once. dups gets one entry for each extra occurrence,
    // in sorted order: {5,3,5,5,1} leaves {1,3,5} with dups {5,5}.
    const Case cases[] = {
        {{5, 3, 5, 5, 1}, {1, 3, 5}, {5, 5}},
        {{1, 4, 7, 4, 9}, {1, 4, 7, 9}, {4}},
        {{}, {}, {}},
        {{2, 2, 1, 1, -3}, {-3, 1, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        // The 99 and 98 put in dups beforehand must not survive the call.
        Ints values = c.in, dups{99, 98};  // duplicates are emptied first
        mDataMod_ExtractDuplicateInts(values, dups);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(dups, c.dups);
    }
}

TEST(Lists, SmallListRoutines) {
    EXPECT_EQ(mDataMod_BoolToSign(true), 1);
    EXPECT_EQ(mDataMod_BoolToSign(false), -1);

    // Only runs of equal neighbours collapse. In 3 3 1 3 the last 3 stays because it does not
    // follow another 3.
    const std::pair<Ints, Ints> adjacent[] = {
        {{3, 3, 1, 3}, {3, 1, 3}}, {{2, 2, 2}, {2}}, {{}, {}}, {{1, 2, 2, 3, 3, 3, 1}, {1, 2, 3, 1}},
    };
    for (auto [in, out] : adjacent) {
        mDataMod_RemoveAdjacentDuplicates(in);
        EXPECT_EQ(in, out);
    }

    const std::pair<Strs, Strs> reversed[] = {
        {{"a", "b", "c"}, {"c", "b", "a"}}, {{}, {}}, {{"x"}, {"x"}}, {{"a", "b"}, {"b", "a"}},
    };
    for (auto [in, out] : reversed) {
        mDataMod_ReverseStrArray(in);
        EXPECT_EQ(in, out);
    }

    Strs dest{"a"};
    mDataMod_AppendStrArray(dest, {"b", "c"});
    EXPECT_EQ(dest, (Strs{"a", "b", "c"}));
    mDataMod_AppendStrArray(dest, {});
    EXPECT_EQ(dest, (Strs{"a", "b", "c"}));
    mDataMod_AppendStrArray(dest, dest);  // the source as it was when the call began
    EXPECT_EQ(dest, (Strs{"a", "b", "c", "a", "b", "c"}));

    // The destination is cleared before filling, so "stale" is gone, and an empty source leaves
    // the list empty.
    Strs texts{"stale"};
    mDataMod_StrArrayFromIntArray(texts, {12, -3});
    EXPECT_EQ(texts, (Strs{"12", "-3"}));
    mDataMod_StrArrayFromIntArray(texts, {});
    EXPECT_TRUE(texts.empty());
}

TEST(Lists, IntArrayFromStrArray) {
    struct Case { Strs in; Ints ints; Strs after; int messages; };
    // Each string loses its CR and LF in place. A string that is empty, outside the int32 range or
    // not a plain decimal stays in strs, adds nothing to ints and adds one message. Spaces around
    // a number are accepted but kept in the string, so " 5 " gives 5.
    const Case cases[] = {
        {{"12", "7\n", "x"}, {12, 7}, {"12", "7", "x"}, 1},
        {{}, {}, {}, 0},
        {{""}, {}, {""}, 1},
        {{"3\r\n", "\r4"}, {3, 4}, {"3", "4"}, 0},
        {{"2147483647", "2147483648", "-2147483649"}, {2147483647},
         {"2147483647", "2147483648", "-2147483649"}, 2},  // out of range: not numeric
        {{" 5 ", "1e3", "0x10"}, {5}, {" 5 ", "1e3", "0x10"}, 2},
    };
    for (const auto& c : cases) {
        RecordingServices rec;
        ScopedServices scope(rec);
        Ints ints{42};  // emptied first
        Strs strs = c.in;
        // ints starts with 42 to check that the routine empties it first.
        mDataMod_IntArrayFromStrArray(ints, strs);
        EXPECT_EQ(ints, c.ints);
        EXPECT_EQ(strs, c.after);
        EXPECT_EQ(rec.messages.size(), static_cast<std::size_t>(c.messages));
        for (const auto& m : rec.messages) EXPECT_EQ(m, "mDataMod_IntArrayFromStrArray: Something wrong");
    }
}

TEST(Lists, LoopsCallTheBackgroundHook) {
    RecordingServices rec;
    ScopedServices scope(rec);
    Ints values{3, 1, 3, 2};
    Ints dups;
    mDataMod_ExtractDuplicateInts(values, dups);
    // Only a lower bound is required: four values must give at least three hook calls.
    EXPECT_GE(rec.backgroundCalls, 3);
}
