#pragma once
// Line boxes as a browser makes them: which face draws a page's text, and
// how tall a row of text is, from the vertical metrics of the faces it uses
// read as a browser's FreeType reads them (the hhea table of an OpenType
// face), through fontconfig for faces Qt draws from files without such
// tables. No widget: fontconfig, a laid-out QTextLine and the raw fonts of
// its glyph runs are all it needs.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class QRawFont;
class QTextLine;

namespace tarsivel::ui {

// A face as fontconfig knows it: what draws some text of a page.
struct Face {
    QString family;   // fontconfig's first name of its family
    QString style;    // "Regular", "Bold Italic", ...
    QByteArray file;  // empty: no face at all (no fonts installed)
    int index = 0;    // of the face in its file
    bool bold = false, italic = false;
    // The family name under which Qt draws this very file: the family with
    // the face's foundry where fontconfig knows the family from several (the
    // URW families come as Type 1 files of one foundry and OpenType files of
    // others, and Qt takes the Type 1 file for the bare name), else the
    // family.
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
// monospace: fontconfig's monospace). Kept: the reference stays valid.
const Face& faceFor(const QString& family, bool bold, bool italic);

// The face a browser draws characters in that the face asked for lacks:
// the first face of fontconfig's list for the browser's language (the
// system's; en-us for the C locale) that has them all, whatever the family
// and weight asked for (so Japanese is all in one face, Noto Sans CJK JP
// here, and the polytonic letters of Greek in Nimbus Sans are DejaVu Sans);
// nullptr when none has them all. chars: a character and the marks on it.
// Kept by character.
const Face* fallbackFace(const char32_t* chars, int count);
inline const Face* fallbackFace(char32_t c) { return fallbackFace(&c, 1); }

// The stretches of text[from, from + length) that face lacks characters of,
// and the fallback face of each: a cluster (a character and the marks and
// joiners after it) goes whole to the fallback face when face lacks any of
// its characters; controls and joiners alone stay in face.
struct FaceRun {
    int from = 0, length = 0;
    const Face* face = nullptr;  // nullptr: the face asked for
};
void fallbackRuns(QStringView text, int from, int length, const Face& face, std::vector<FaceRun>& runs);

// The vertical room a font takes in a line box, as a browser reckons it:
// the ascent, descent and line gap of the face at its pixel size, each
// rounded to whole pixels (the gap split above and below). Qt's own
// metrics round the ascent and descent up, a pixel taller than a page has
// always looked.
struct BoxMetrics {
    qreal above = 0, below = 0;
};

// A face's vertical metrics in its design units: what FreeType reports as
// its ascender, descender and height (the hhea table of an OpenType face).
struct DesignMetrics {
    int unitsPerEm = 0;
    int ascender = 0, descender = 0;  // descender below the baseline: negative
    int height = 0;                   // baseline to baseline
};

// The room a face of those metrics takes at pixelSize: each part rounded to
// whole pixels, the line gap split above (rounded down) and below (up);
// none for metrics without an em or with no height.
std::optional<BoxMetrics> scaled(const DesignMetrics& d, qreal pixelSize);

// The metrics of font's own hhea table (none without one: a Type 1 face).
std::optional<DesignMetrics> tableMetrics(const QRawFont& font);

// The metrics of a face without OpenType tables (Qt picks the Type 1 file
// of a family that also comes as OpenType, the URW fonts): those of the
// family's OpenType or TrueType face of the same style, the one a browser
// draws with, else of the face itself, through fontconfig and FreeType.
std::optional<DesignMetrics> fileMetrics(const QRawFont& font);

// The room font takes in a line box: from its hhea table, else from
// fileMetrics, else Qt's ascent and descent rounded (kept by face and size).
BoxMetrics boxMetrics(const QRawFont& font);

// Puts a laid-out line at y and gives its height, as a browser makes a line
// box: the paragraph's font (its strut) and every font the line uses,
// aligned on the baseline.
qreal placeLine(QTextLine& line, const BoxMetrics& strut, qreal y);

} // namespace tarsivel::ui
