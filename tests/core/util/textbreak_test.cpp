// Words and user-perceived characters of a text, as a browser divides it.
#include "core/util/textbreak.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>

using namespace tarsivel;

namespace {

std::u16string_view view(const QString& s) { return {QStringView(s).utf16(), std::size_t(s.size())}; }

// The word around the first character of `in` found in text (plus skip).
QString wordAround(const QString& text, const QString& in, int skip = 0) {
    const qsizetype at = text.indexOf(in);
    EXPECT_GE(at, 0) << in.toStdString();
    const textbreak::Span w = textbreak::wordAt(view(text), std::size_t(at + skip));
    return text.mid(qsizetype(w.start), qsizetype(w.end - w.start));
}

} // namespace

TEST(TextBreak, WordAroundACharacter) {
    struct Case {
        const char* text;
        const char* at;  // the character clicked: the first one of this
        int skip;        // ... or this many further
        const char* word;
    };
    const Case cases[] = {
        // Japanese by ICU's dictionary, either character of the word.
        {"私は先生と呼んでいた。", "先生", 0, "先生"},
        {"私は先生と呼んでいた。", "先生", 1, "先生"},
        {"私は先生と呼んでいた。", "。", 0, "。"},
        {"（例）先生一人｜麦藁帽《むぎわらぼう》を", "麦藁", 1, "麦藁"},
        // Greek: letters with breathings and accents; an elision mark before a space stands alone.
        {"μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος", "ϊ", 0, "Πηληϊάδεω"},
        {"δ’ ἄρα", "’", 0, "’"},
        // Old French: an inner apostrophe joins; spaced off, it stands alone.
        {"Ço dist l'enfant d’Espaigne", "'", 0, "l'enfant"},
        {"Ço dist l'enfant d’Espaigne", "Esp", 2, "d’Espaigne"},
        {"Car la gens ne l ' i ont", "'", 0, "'"},
        {"Li empereres Karles de France", "Karles", 5, "Karles"},
        // Numbers, runs of spaces, punctuation marks and TABs.
        {"vers 12.5 et 1024,", "12", 0, "12.5"},
        {"vers 12.5 et 1024,", ",", 0, ","},
        {"Aymeri   de", "  ", 1, "   "},
        {"Karles ... li reis", ".", 1, "."},
        {"12\t\t\t\tE li quens", "\t", 1, "\t"},
        // Past the end: the last word.
        {"Set anz", "anz", 9, "anz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordAround(QString::fromUtf8(c.text), QString::fromUtf8(c.at), c.skip), QString::fromUtf8(c.word))
            << c.text << " at " << c.at << " + " << c.skip;
    EXPECT_EQ(textbreak::wordAt(std::u16string_view(), 3), textbreak::Span{});
}

TEST(TextBreak, CharactersKeepClustersAndSurrogatePairsWhole) {
    // a, e + combining acute, the surrogate pair of U+1D504, ἄ decomposed
    // (α + psili + oxia), CR LF, z.
    const QString text = QString::fromUtf8("ae\xCC\x81\xF0\x9D\x94\x84\xCE\xB1\xCC\x93\xCC\x81\r\nz");
    const std::vector<std::size_t> stops = {0, 1, 3, 5, 8, 10, 11};
    std::size_t at = 0;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        at = textbreak::nextCharacter(view(text), at);
        EXPECT_EQ(at, stops[i]);
    }
    EXPECT_EQ(textbreak::nextCharacter(view(text), at), text.size());
    for (std::size_t i = stops.size() - 1; i-- > 0;) {
        at = textbreak::previousCharacter(view(text), at);
        EXPECT_EQ(at, stops[i]);
    }
    EXPECT_EQ(textbreak::previousCharacter(view(text), 0), 0u);
    // From inside a pair: to its ends.
    EXPECT_EQ(textbreak::nextCharacter(view(text), 4), 5u);
    EXPECT_EQ(textbreak::previousCharacter(view(text), 4), 3u);
    // A boundary is exactly one of the stops (past the end is none).
    for (std::size_t i = 0; i <= std::size_t(text.size()) + 1; ++i)
        EXPECT_EQ(textbreak::isCharacterBoundary(view(text), i),
                  i == std::size_t(text.size()) || std::find(stops.begin(), stops.end(), i) != stops.end())
            << i;
}

TEST(TextBreak, RowsMayEndWhereABrowserWrapsThem) {
    // Each "¦" is a place where Chromium 156 begins a row in a paragraph
    // narrower than any word (white-space: normal, no lang; the TABs in a
    // pre-formatted span, as the pages have them).
    const char* const cases[] = {
        // An address stays whole (no break after "/", "!", "_", "+", "=",
        // "|", "}", "%", "\"), the row breaks at the spaces before it.
        "#META# ¦ScanURL ¦:: ¦https://fr.wikisource.org/wiki/Yvain_ou_le_Chevalier_au_Lion",
        "a!a ¦a_a ¦a+a ¦a=a ¦a|a ¦a}a ¦50%a ¦a\\a ¦a/a",
        // After every run of spaces, whatever follows: spaced-off
        // punctuation, opening and closing marks.
        "guerre ¦. ¦j ¦, ¦si ¦( ¦a ¦) ¦« ¦Karles ¦»",
        // The browser's own table of ASCII pairs: after "-" before a letter,
        // or before a digit when a letter or digit is before the "-" (not a
        // minus); after "?"; after a closing mark before an opening one.
        "ABCD-¦1234 ¦1234-¦5678 ¦-1 ¦a-¦b ¦a?¦b ¦a)¦(b ¦a.¦[b ¦==> ¦1/2",
        // Japanese, CSS's line-break: normal: a small kana may begin a row;
        // "。", "」" and "「" keep to their side.
        "か¦い¦び¦ゃ¦く。¦私¦は¦「先¦生」¦と¦ち¦ょ¦っ¦と",
        // A quotation mark between East Asian letters breaks on its outer
        // side, between Latin letters not.
        "一¦“一”¦一 ¦a“a”a",
        // A pre-formatted TAB is bound to both its neighbours, a no-break
        // space too.
        "==>\t0001 ¦Karles ¦==>\t私¦は ¦a\xC2\xA0" "b",
        // A mark a space carries may begin a row (the browser breaks there);
        // a mark on a letter never.
        "πολλὰς ¦\xCC\x93" "Αχαιῶν ¦ἄειδε",
    };
    std::vector<std::size_t> breaks;
    for (const char* c : cases) {
        const QString marked = QString::fromUtf8(c);
        QString text;
        std::vector<std::size_t> expected;
        for (const QChar ch : marked) {
            if (ch == QChar(0xA6)) expected.push_back(std::size_t(text.size()));
            else text += ch;
        }
        textbreak::lineBreaks(view(text), breaks);
        EXPECT_EQ(breaks, expected) << c;
    }
    textbreak::lineBreaks(std::u16string_view(), breaks);
    EXPECT_TRUE(breaks.empty());
}
