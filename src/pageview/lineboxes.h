#pragma once
// Line boxes as a browser makes them: how tall a row of text is, from the
// vertical metrics of the faces it uses read as a browser's FreeType reads
// them (the hhea table of an OpenType face), through fontconfig for faces
// Qt draws from files without such tables. No widget: a laid-out QTextLine
// and the raw fonts of its glyph runs are all it needs. The caches are kept
// under the faces' lock (faces.h), so any thread may ask.
#include <QStringView>
#include <QtGlobal>

#include <optional>

class QRawFont;
class QTextLine;

namespace tarsivel::ui {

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

// Whether font is a face. Qt draws what no font it finds has in a font of
// its own that is none (drawn as empty boxes): valid, but without a family
// (asking it for its family ends the program), a size or a character map
// (it claims every character). Nothing may ask such a font for its face.
bool isFace(const QRawFont& font);

// The metrics of font's own hhea table (none without one: a Type 1 face).
std::optional<DesignMetrics> tableMetrics(const QRawFont& font);

// The metrics of a face without OpenType tables (Qt picks the Type 1 file
// of a family that also comes as OpenType, the URW fonts): those of the
// family's OpenType or TrueType face of the same style, the one a browser
// draws with, else of the face itself, through fontconfig and FreeType.
std::optional<DesignMetrics> fileMetrics(const QRawFont& font);

// The room font takes in a line box: from its hhea table, else from
// fileMetrics, else Qt's ascent and descent rounded (kept by face and size;
// for a font that is no face, its ascent and descent rounded).
BoxMetrics boxMetrics(const QRawFont& font);

// Puts a laid-out line of text (the layout's) at y and gives its height, as
// a browser makes a line box: the paragraph's font (its strut) and every
// font the line uses, aligned on the baseline; the default ignorable code
// points (Qt draws them as nothing in a fallback font of its own) and the
// glyph runs of a font that is no face (isFace) take no room.
qreal placeLine(QTextLine& line, QStringView text, const BoxMetrics& strut, qreal y);

} // namespace tarsivel::ui
