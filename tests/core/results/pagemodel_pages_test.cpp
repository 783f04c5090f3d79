// The page model on pages the core's own writers make from real texts: a
// quotation page ("L/T" over words of an edition, a Greek and a Japanese
// text) and the text window's pages (line quotation, search, revert) give
// back the text of their lines, and the slices on threads give the
// one-thread result.
#include "core/results/corpus_fixture.h"

#include "core/page/page.h"
#include "core/results/results.h"
#include "core/textwin/textwin.h"
#include "core/util/resultpage.h"

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

struct KeepPage : QuotationTarget {
    std::string body;
    void deliver(const std::string& b, const std::string&) override { body = b; }
};

// The lines a browser shows for a body the core wrote, read plainly: a <br>
// ends a line, a paragraph's start or end ends a line that has text; other
// tags are dropped, the TAB of the pre-formatted span stays, any other run
// of whitespace is one space, trimmed at the line's ends.
std::vector<std::string> expectedLines(const std::string& body) {
    static const std::string tab = "<span class=\"Apple-tab-span\">\t</span>";
    std::vector<std::string> lines;
    std::string line;
    bool space = false;
    const auto end = [&](bool always) {
        if (always || !line.empty()) lines.push_back(line);
        line.clear();
        space = false;
    };
    for (std::size_t i = 0; i < body.size();) {
        const char c = body[i];
        if (body.compare(i, tab.size(), tab) == 0) {
            if (space && !line.empty()) line += ' ';
            line += '\t';
            space = false;
            i += tab.size();
        } else if (c == '<') {
            const std::size_t close = body.find('>', i);
            std::string tag = body.substr(i + 1, close - i - 1);
            for (char& t : tag) t = char(std::tolower(static_cast<unsigned char>(t)));
            if (tag == "br") end(true);
            else if (tag == "/p" || tag == "p" || tag.starts_with("p ")) end(false);
            i = close + 1;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            ++i;
        } else {
            if (space && !line.empty()) line += ' ';
            space = false;
            if (c == '&') {
                const std::size_t semi = body.find(';', i);
                const std::string e = body.substr(i, semi - i + 1);
                line += e == "&lt;" ? "<" : e == "&gt;" ? ">" : e == "&amp;" ? "&" : e == "&quot;" ? "\"" : e;
                i = semi + 1;
            } else {
                line += c;
                ++i;
            }
        }
    }
    end(false);
    return lines;
}

std::vector<std::string> modelLines(const pagemodel::Page& p) {
    std::vector<std::string> lines;
    for (const pagemodel::Line& l : p.lines) lines.push_back(p.text.mid(l.start, l.length).toStdString());
    return lines;
}

class PageModelPages : public CorpusTest {
protected:
    void SetUp() override {
        CorpusTest::SetUp();
        TARSIVEL_SKIP_WITHOUT_CORPORA();
        buildDictionaries({{"Aimeri", "old-french/ed_AimeriD.txt"},
                           {"Theog", "greek/hesiod-theogony.txt"},
                           {"Kokoro", "japanese/soseki-kokoro.txt"}});
    }

    std::string head(bool edEl) {
        return mSrcMod_GetHtmlHead("Helvetica", "14", "red", resultpage::targetStyle(true, true), edEl);
    }

    // Checks a page made of body: its lines, and the slices against one thread.
    void check(const std::string& page, const std::string& body, const std::string& what) {
        const pagemodel::Page one = pagemodel::parsePage(page, 1);
        const std::vector<std::string> want = expectedLines(body);
        ASSERT_GT(want.size(), 10u) << what;
        const std::vector<std::string> got = modelLines(one);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(got[k], want[k]) << what << ", line " << k;
        for (std::size_t slice : {std::size_t(700), std::size_t(50000)})
            EXPECT_TRUE(pagemodel::parsePageInSlices(page, 4, slice) == one) << what << ", slices of " << slice;
    }
};

TEST_F(PageModelPages, QuotationPagesGiveBackTheirLines) {
    WordListRows rows;
    mSrcMod_GetIndex_0Manager(state, folders, kAllDictionaries, "^(Ai|Ch|Θε|先生)", rows, kDicModeGroup, kSearchRegEx);
    std::vector<std::string> refs;
    for (const auto& r : rows.rows) refs.push_back(r.reference);
    const std::string area = mSrcMod_GetText(state, folders, refs);
    for (bool edEl : {true, false}) {
        KeepPage target;
        gatherQuotations(state, folders, area, 1, "term", "All  ", target);
        ASSERT_GT(target.body.size(), 100000u);
        check(resultpage::quotationPage(head(edEl), target.body), target.body,
              edEl ? "quotation page, edition style" : "quotation page");
    }
}

TEST_F(PageModelPages, TextWindowPagesGiveBackTheirLines) {
    for (const char* name : {"Aimeri", "Kokoro"}) {
        textwin::LoadedText text;
        ASSERT_TRUE(textwin::loadText(text, folders, name));
        ASSERT_TRUE(textwin::mMakeTextArraySearch(text, folders));
        const std::string lines = textwin::quotationBody(text, 0, text.lastIndex());
        check(resultpage::textWindowPage(head(false), lines), lines, std::string(name) + ": the whole text");
        textwin::SearchOptions o;
        o.terms = {name == std::string("Aimeri") ? "li" : "\xE3\x81\xAE", "", ""};
        const textwin::SearchOutcome found = textwin::runSearch(text, o);
        ASSERT_TRUE(found.ok);
        check(resultpage::textWindowPage(head(false), found.body), found.body, std::string(name) + ": a search");
        const std::string reverted = textwin::revertBody(text);
        check(resultpage::textWindowPage(head(false), reverted), reverted, std::string(name) + ": revert");
    }
}

} // namespace
