// Runs the built tarsivel-harness on the verbs of the shared utilities.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q.push_back(c);
    }
    return q + "'";
}

class HarnessUtil : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(TARSIVEL_HARNESS)) GTEST_SKIP() << "tarsivel-harness is not built";
        ASSERT_TRUE(dir.isValid());
    }
    // Runs the harness with args and stdin; stderr goes to a file.
    Result run(const std::vector<std::string>& args, const std::string& input = "") {
        const fs::path in = fs::path(dir.path().toStdString()) / "stdin";
        std::ofstream(in, std::ios::binary) << input;
        std::string cmd = quote(TARSIVEL_HARNESS);
        for (const auto& a : args) cmd.append(" ").append(quote(a));
        cmd.append(" < ").append(quote(in.string())).append(" 2> ").append(quote(errPath()));
        Result r;
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    std::string err() {
        std::ifstream f(errPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string errPath() { return (fs::path(dir.path().toStdString()) / "stderr").string(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(HarnessUtil, Fold) {
    struct Case { const char* routine; const char* in; const char* out; };
    const Case cases[] = {
        {"KatakanaToHiragana", "カセー", "かセー"},
        {"ToFullWidthLetters", "Ab1", "Ａｂ1"},
        {"ToHalfWidthLetters", "Ａｂ", "Ab"},
        {"ToHalfWidthSymbols", "“a”", "“a\""},
        {"ToHalfWidthDigits", "１，２．", "1,2."},
        {"ToHalfWidthSpace", "a\u3000b", "a b"},
        {"RemoveAccents", "Straße\n", "Strasse\n"},  // nothing added, nothing lost
        {"ReverseString", "éa", "aé"},
        {"Capitalize", "«ÉNÉAS»", "«Énéas»"},
        {"Upper", "straße", "STRAßE"},
        {"Lower", "ÉTÉ", "été"},
        {"Upper", "λόγῳ ᾅδης", "ΛΌΓῼ ᾍΔΗΣ"},  // iota subscript: the simple mapping
        {"Lower", "ΛΌΓῼ İ", "λόγῳ i"},
    };
    for (const auto& c : cases) {
        Result r = run({"fold", c.routine}, c.in);
        EXPECT_EQ(r.status, 0) << c.routine;
        EXPECT_EQ(r.out, c.out) << c.routine;
    }
    EXPECT_EQ(run({"fold", "Nothing"}).status, 2);
    EXPECT_EQ(run({"fold"}).status, 2);
}

TEST_F(HarnessUtil, ReplaceAllPositionsCompare) {
    Result r = run({"replace-all", "x*", "-"}, "ax");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-a-");
    EXPECT_EQ(run({"replace-all", "(roi)", "<\\1>"}, "le roi\r\n").out, "le <roi>\n");

    EXPECT_EQ(run({"positions", "Ab"}, "xaBy").out, "1 3\n");
    EXPECT_EQ(run({"positions", "--bytewise", "é"}, "aé").out, "1 3\n");
    EXPECT_EQ(run({"positions", "--regex", "^a"}, "aaa").out, "0 1\n1 2\n2 3\n");
    EXPECT_EQ(run({"positions", "--regex", "--case-sensitive", "A"}, "aA").out, "1 2\n");
    r = run({"positions", "--regex", "(a"}, "aaa");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(err().rfind("message: ", 0), 0u) << err();
    EXPECT_EQ(run({"positions", "--regex", "--bytewise", "a"}).status, 2);
    EXPECT_EQ(run({"positions"}).status, 2);

    EXPECT_EQ(run({"compare", "abc", "ABD"}).out, "-1\n");
    EXPECT_EQ(run({"compare", "Σ", "ς"}).out, "0\n");
    EXPECT_EQ(run({"compare", "ῳ", "ῼ"}).out, "0\n");
    EXPECT_EQ(run({"compare", "é", "f"}).out, "1\n");
    EXPECT_EQ(run({"compare", "--", "-x", "-"}).out, "1\n");
    EXPECT_EQ(run({"compare", "a"}).status, 2);
}
