#pragma once
// The faces a page's text is drawn in, as a browser (Chromium on Linux)
// takes them from fontconfig: the face for a family, the fallback faces for
// what it lacks, and the names that make Qt draw that very face. No widget.
// Every function may be called from any thread: one lock (fontsLock) keeps
// the faces' caches, and fontconfig and FreeType are asked under it.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>
#include <vector>

class QFont;

namespace tarsivel::ui {

// A face as fontconfig knows it: what draws some text of a page.
struct Face {
    QString family;   // fontconfig's first name of its family
    QString style;    // its first name of the face's style: "Regular", "Condensed", "ExtraLight", ...
    QByteArray file;  // empty: no face at all (no fonts installed)
    int index = 0;    // of the face in its file
    int weight = 400; // on CSS's scale (400 regular, 700 bold)
    bool bold = false, italic = false;
    // The family name under which Qt draws this very file: the family with
    // the face's foundry where fontconfig knows the family from several (the
    // URW families come as Type 1 files of one foundry and OpenType files of
    // others, and Qt takes the Type 1 file for the bare name), else the
    // family. With the style it names the one face in Qt's list: a family
    // named by another of its names ("DejaVu Sans Condensed", "DejaVu Sans
    // Light") is a face of the first one for Qt ("DejaVu Sans" "Condensed").
    QString qtFamily;
    // Whether the face has a glyph for c.
    bool has(char32_t c) const;

    struct Chars;
    std::shared_ptr<const Chars> chars;
};

// The face a browser (Chromium on Linux) draws font-family: family in: the
// page's first family as it names it (empty when it names none), bold and
// italic as asked. fontconfig's match counts only when it is a TrueType or
// OpenType file and one of its family names is the family asked for, the
// family fontconfig's rules put first in its place, or a family
// metric-compatible with it by the browser's table (Liberation Sans for
// Arial, Liberation Serif for Times New Roman, Liberation Mono for Courier
// New, ...); else the browser tries the family's other name (Helvetica and
// Arial, Times and Times New Roman, Courier and Courier New), then its
// standard font, Times New Roman, then fontconfig's "Sans". So with the
// Liberation fonts "Helvetica" is Liberation Sans and text that names no
// family Liberation Serif; with the URW fonts alone fontconfig's Nimbus
// Sans is refused for Helvetica, which is drawn in DejaVu Sans as a family
// that is not there. The generic names are the browser's fonts for them
// (serif: Times New Roman, else fontconfig's serif; sans-serif: Arial;
// monospace: fontconfig's monospace; system-ui: fontconfig's sans). Kept:
// the reference stays valid.
const Face& faceFor(const QString& family, bool bold, bool italic);

// Makes font draw in face, text asked bold and italic as given: Qt's
// family and style names of that very face (so Qt takes its width and
// weight, not another face of the family), and bold and italic made up
// where a browser makes them up: bold when the weight asked for is more
// than 200 above the face's (Z003's Medium Italic is not emboldened, a
// regular face is), italic when the face is not italic. (Qt emboldens no
// fixed-pitch face, which a browser does.)
void setFace(QFont& font, const Face& face, bool bold, bool italic);

// The font-family a page names for a row of the platform's font list: Qt
// lists fontconfig's generic families as "Serif", "Sans Serif" and
// "Monospace", names no installed font has (a browser takes "Sans Serif"
// for a family that is not there, its standard serif); for them the CSS
// generic family ("serif", "sans-serif", "monospace"), for any other name
// the name itself.
QString pageFamily(const QString& listedFamily);

// The face a browser draws characters in that no face before it in the
// page's list has: the first face of fontconfig's list for the browser's
// language (the system's; en-us for the C locale) that has them all,
// whatever the family and weight asked for (so Japanese is all in one face,
// Noto Sans CJK JP here, and the polytonic letters of Greek in Nimbus Sans
// are DejaVu Sans); nullptr when none has them all. chars: a character and
// the marks on it. Kept by character.
const Face* fallbackFace(const char32_t* chars, int count);
inline const Face* fallbackFace(char32_t c) { return fallbackFace(&c, 1); }

// The stretches of text[from, from + length), text of one style, and the
// face each is drawn in, as a browser chooses them: a cluster (a character
// and the marks and joiners after it) goes whole to the first of these that
// has all its characters, or those of its composed form: face, then the
// standard face (the browser's font for text that names no family, in the
// style's weight and slant), then a fallback face. In a stretch of one
// script (characters of no script of their own, spaces, digits,
// punctuation, symbols, go with the script around them) the fallback face
// taken for the first cluster of that script that needs one draws every
// other cluster there that it has, as it does in a browser (so "☆" beside
// Japanese is in the Japanese face, beside Latin in DejaVu Sans); the
// others take fallbackFace. A cluster drawn through its composed form (an
// "α" and U+0301 in a face that has "ά" and no U+0301) is written composed
// in text, the rest of its length U+034F, which is drawn as nothing: text
// keeps its length and its clusters. A character that no face has at all is
// written in text as a noncharacter of its length (U+FFFF, U+10FFFF), which
// Qt draws as the face's missing-glyph box, as a browser draws it (Qt would
// draw the character itself, of a script no face covers, in a font that is
// none). Controls and the default ignorable code points (U+00AD,
// U+200B-U+200F, U+2060, U+FEFF, the variation selectors, ...), which are
// drawn as nothing, take no face: they go with the stretch around them.
struct FaceRun {
    int from = 0, length = 0;
    const Face* face = nullptr;  // nullptr: the face asked for
};
void fallbackRuns(QString& text, int from, int length, const Face& face, const Face& standard,
                  std::vector<FaceRun>& runs);

// The lock of the faces' and the line boxes' caches; fontconfig and FreeType
// are asked only while it is held.
std::mutex& fontsLock();

// Whether fontconfig's format of a font file (FC_FONTFORMAT) is one a
// browser draws from: TrueType or OpenType ("CFF"), never Type 1.
bool isOpenTypeFormat(QStringView format);

// A default ignorable code point (U+00AD, U+200B-U+200F, U+2060, U+FEFF,
// the variation selectors, ...): drawn as nothing, in no face and with no
// room in a line box (Qt still gives it a glyph run of a fallback font of
// its own when the face lacks it).
bool defaultIgnorable(char32_t c);

} // namespace tarsivel::ui
