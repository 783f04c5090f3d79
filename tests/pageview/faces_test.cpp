// The faces a browser draws a page's text in, as fontconfig gives them.
#include "pageview/faces.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <fontconfig/fontconfig.h>

using namespace tarsivel::ui;

namespace {

// What fontconfig itself matches for a pattern ("Arial:bold"): the first
// name of its family and its file.
struct Matched {
    QString family;
    QByteArray file;
};

Matched fcMatch(const QByteArray& spec) {
    Matched m;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(spec.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* font = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* s = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &s) == FcResultMatch)
            m.family = QString::fromUtf8(reinterpret_cast<const char*>(s));
        if (FcPatternGetString(font, FC_FILE, 0, &s) == FcResultMatch) m.file = reinterpret_cast<const char*>(s);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return m;
}

bool installed(const char* family) { return fcMatch(family).family == QLatin1String(family); }

} // namespace

TEST(Faces, AFamilyIsTheFaceABrowserTakesForIt) {
    // fontconfig puts Nimbus Sans in Helvetica's place, but a browser takes
    // a substitute only when it is metric-compatible by its own table: with
    // the Liberation fonts, Helvetica is drawn through its other name, Arial,
    // in Liberation Sans, and a family that is not there, or none, in the
    // standard font Times New Roman, Liberation Serif (measured in Chromium).
    if (!installed("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation is not installed (scripts/install-deps installs it)";
    struct Case {
        const char* family;  // as the page names it
        const char* asked;   // what fontconfig is asked in the browser's place
    };
    const Case cases[] = {
        {"Helvetica", "Arial"},
        {"Arial", "Arial"},
        {"Times", "Times New Roman"},
        {"Courier", "Courier New"},
        {"Courier New", "Courier New"},
        {"NoSuchFamily", "Times New Roman"},
        {"", "Times New Roman"},
        {"sans-serif", "Arial"},
        {"serif", "Times New Roman"},
        {"monospace", "monospace"},
        {"system-ui", "sans"},
        {"Nimbus Sans", "Nimbus Sans"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    for (const Case& c : cases) {
        for (const char* style : {"", ":bold", ":italic", ":bold:italic"}) {
            SCOPED_TRACE(std::string(c.family) + style);
            const Matched expected = fcMatch(QByteArray(c.asked) + style);
            const Face& face =
                faceFor(QString::fromUtf8(c.family), std::strstr(style, "bold"), std::strstr(style, "italic"));
            EXPECT_EQ(face.file.toStdString(), expected.file.toStdString());
            EXPECT_EQ(face.family, expected.family);
        }
    }
    // The URW families come from several foundries (their Type 1 files
    // and their OpenType ones): Qt is given the OpenType file's.
    if (installed("Nimbus Sans")) {
        EXPECT_TRUE(faceFor("Nimbus Sans", false, false).file.endsWith(".otf"));
        EXPECT_TRUE(faceFor("Nimbus Sans", false, false).qtFamily.startsWith("Nimbus Sans ["));
    }
    EXPECT_EQ(faceFor("Liberation Sans", false, false).qtFamily, "Liberation Sans");
}

TEST(Faces, ACharacterTheFaceLacksIsInTheBrowsersFallbackFace) {
    // Measured in Chromium: Japanese in any family all in Noto Sans CJK JP;
    // the polytonic letters of Greek in DejaVu Sans, the monotonic ones in
    // the page's face.
    struct Case {
        char32_t c;
        const char* face;
    };
    const Case cases[] = {{U'あ', "Noto Sans CJK JP"}, {U'春', "Noto Sans CJK JP"}, {U'。', "Noto Sans CJK JP"},
                          {U'ῆ', "DejaVu Sans"},        {U'ἄ', "DejaVu Sans"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(unsigned(c.c)));
        if (!installed(c.face)) {
            std::cout << "[  NOTE    ] " << c.face << " is not installed; its fallback is not checked\n";
            continue;
        }
        const Face* face = fallbackFace(c.c);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->family, QString::fromUtf8(c.face));
    }
    // A character and its marks go whole to a face that has them all.
    const char32_t cluster[] = {U'ι', 0x0301, 0x0308};
    const Face* face = fallbackFace(cluster, 3);
    ASSERT_NE(face, nullptr);
    for (const char32_t c : cluster) EXPECT_TRUE(face->has(c)) << unsigned(c);
    EXPECT_EQ(fallbackFace(char32_t(0x10FFFD)), nullptr) << "a private character no face has";
}

TEST(Faces, WhatAFaceLacksIsDrawnWhereABrowserDrawsIt) {
    // The faces of each stretch of a line in one family, as Chromium's
    // getPlatformFontsForNode gives them for the same text (measured with
    // Debian's fonts; "-": the family's own face). A browser tries the
    // family, then its standard font (Liberation Serif), then fontconfig's
    // fallback faces; in a stretch of one script the fallback face taken for
    // its first letter draws the symbols around it ("☆" beside Japanese in
    // the Japanese face, beside Latin in DejaVu Sans); a cluster the face
    // has composed is drawn composed.
    struct Case {
        const char* family;
        const char* text;
        QStringList runs;
        const char* laidOut = nullptr;  // the text as laid out, when it is rewritten
    };
    const Case cases[] = {
        // Polytonic letters, and a letter Nimbus Sans has with a mark it
        // lacks (U+0313), go to DejaVu Sans; the rest, the TAB and the
        // spaces stay; kana, kanji and their punctuation are one run.
        {"Nimbus Sans",
         "Μῆνιν\tἄ ε\xCC\x93 春は、あ x",
         {"Μ=-", "ῆ=DejaVu Sans", "νιν\t=-", "ἄ=DejaVu Sans", " =-", "ε\xCC\x93=DejaVu Sans", " =-",
          "春は、あ=Noto Sans CJK JP", " x=-"}},
        {"Nimbus Sans", "☆春 ☆ abc ☆", {"☆春=Noto Sans CJK JP", " =-", "☆=Noto Sans CJK JP", " abc =-", "☆=DejaVu Sans"}},
        // Monotonic Greek in the standard font before fontconfig's faces.
        {"D050000L", "Μῆνιν", {"Μ=Liberation Serif", "ῆ=DejaVu Sans", "νιν=Liberation Serif"}},
        {"Droid Sans Fallback", "Hello 春", {"Hello=Liberation Serif", " 春=-"}},
        // α + U+0301 is the face's own ά; ι + U+0308 + U+0301 its ΐ.
        {"Liberation Sans", "\xCE\xB1\xCC\x81x\xCE\xB9\xCC\x88\xCC\x81", {"\xCE\xB1\xCC\x81x\xCE\xB9\xCC\x88\xCC\x81=-"},
         "\xCE\xAC\xCD\x8Fx\xCE\x90\xCD\x8F\xCD\x8F"},
        // Invisible marks take no face of their own.
        {"Liberation Sans", "\xEF\xBB\xBF" "Ag\xE2\x80\x8Bx\xE2\x81\xA0y\xE2\x80\x8E",
         {"\xEF\xBB\xBF" "Ag\xE2\x80\x8Bx\xE2\x81\xA0y\xE2\x80\x8E=-"}},
        {"Nimbus Sans", "\xE6\x98\xA5\xE2\x80\x8B\xE6\x98\xA5\xEF\xBB\xBF",
         {"\xE6\x98\xA5\xE2\x80\x8B\xE6\x98\xA5\xEF\xBB\xBF=Noto Sans CJK JP"}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + ": " + c.text);
        const Face& face = faceFor(QString::fromUtf8(c.family), false, false);
        bool fonts = face.family == QLatin1String(c.family) && installed("Liberation Serif");
        for (const QString& r : c.runs) fonts = fonts && (r.endsWith('-') || installed(r.section('=', -1).toUtf8()));
        if (!fonts) {
            std::cout << "[  NOTE    ] the fonts of this case are not installed; it is not checked\n";
            continue;
        }
        const QString original = QString::fromUtf8(c.text);
        QString text = original;
        std::vector<FaceRun> runs;
        fallbackRuns(text, 0, int(text.size()), face, faceFor(QString(), false, false), runs);
        QStringList got;
        for (const FaceRun& r : runs)
            got << original.mid(r.from, r.length) + QLatin1Char('=') + (r.face ? r.face->family : QStringLiteral("-"));
        EXPECT_EQ(got.join(" | ").toStdString(), c.runs.join(" | ").toStdString());
        EXPECT_EQ(text, QString::fromUtf8(c.laidOut ? c.laidOut : c.text));
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of the cases' fonts is installed";
    // Only the stretch asked for is looked at.
    const Face& face = faceFor("DejaVu Sans", false, false);
    QString text = QString::fromUtf8("Μῆνιν 春");
    std::vector<FaceRun> runs;
    fallbackRuns(text, 1, 1, face, faceFor(QString(), false, false), runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].from, 1);
    EXPECT_EQ(runs[0].length, 1);
}
