/*
 * Works out how tall each row of laid-out text is from the vertical metrics of the faces its glyph
 * runs use. placeLine and boxMetrics go through faceBoxMetrics, which under fontsLock() caches
 * design metrics by face (family, style, weight) and box metrics by face and pixel size. Design
 * metrics come from the font's hhea table first; failing that, fileMetricsLocked asks fontconfig
 * for the family's files and FreeType for the chosen file's metrics. When neither gives metrics,
 * Qt's rounded ascent and descent stand in. placeLine starts from the strut, widens it to the
 * tallest face among the line's glyph runs, then moves the line so its baseline sits that far
 * below y.
 */
#include "pageview/lineboxes.h"

#include "core/util/utf16.h"
#include "pageview/faces.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace tarsivel::ui {

// Each part is rounded on its own, and the gap is rounded before it is split. For example, 1000
// units per em, ascender 800, descender -200, height 1200 at 16 px: scale 0.016, ascent
// round(12.8) = 13, descent round(3.2) = 3, gap round(200 * 0.016) = 3, giving above 13 + 1 = 14
// and below 3 + 2 = 5.
std::optional<BoxMetrics> scaled(const DesignMetrics& d, qreal pixelSize) {
    if (d.unitsPerEm <= 0) return std::nullopt;
    const qreal scale = pixelSize / d.unitsPerEm;
    const qreal ascent = std::round(d.ascender * scale);
    const qreal descent = std::round(-d.descender * scale);
    const qreal gap = std::round(std::max(0, d.height - d.ascender + d.descender) * scale);
    // Metrics that round to no height give none, so callers fall back to Qt's ascent and descent.
    if (ascent + descent <= 0) return std::nullopt;
    return BoxMetrics{ascent + std::floor(gap / 2), descent + std::ceil(gap / 2)};
}

namespace {

// Reads a signed 16-bit big-endian value from bytes at and at + 1; the caller must check that both
// lie inside the table.
qint16 bigEndian16(const QByteArray& table, int at) {
    return qint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

} // namespace

bool isFace(const QRawFont& font) {
    // No face maps the noncharacters U+FFFF and U+10FFFF; the font of none
    // says it has every character.
    return font.isValid() && font.pixelSize() > 0 &&
           !(font.supportsCharacter(0xFFFFu) && font.supportsCharacter(0x10FFFFu));
}

std::optional<DesignMetrics> tableMetrics(const QRawFont& font) {
    const QByteArray hhea = font.fontTable("hhea");
    // In hhea, the ascender, descender and line gap are the signed 16-bit values at bytes 4, 6 and
    // 8, so at least 10 bytes are needed. The height is built as ascender - descender + a
    // non-negative gap: 800, -200 and gap 90 give 1090.
    if (hhea.size() < 10) return std::nullopt;
    const int ascender = bigEndian16(hhea, 4), descender = bigEndian16(hhea, 6);
    return DesignMetrics{int(font.unitsPerEm()), ascender, descender,
                         ascender - descender + std::max<int>(0, bigEndian16(hhea, 8))};
}

namespace {

// fileMetrics with fontsLock() held (FreeType's library and fontconfig are
// asked by one thread at a time).
std::optional<DesignMetrics> fileMetricsLocked(const QRawFont& font) {
    // FreeType is initialised once, on the first call; if that fails, library stays null and every
    // later call gives none.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    if (!library) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(font.styleName().toUtf8().constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
    // Lists the installed faces that match the family and style, asking only for their file, index
    // in the file and format.
    FcFontSet* faces = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!faces) return std::nullopt;
    std::optional<DesignMetrics> metrics;
    FcPattern* chosen = nullptr;
    // The first face whose format isOpenTypeFormat accepts wins. Until one is found, chosen holds
    // the first face listed, so a family with no such format still gives a file.
    for (int i = 0; i < faces->nfont; ++i) {
        FcChar8* format = nullptr;
        const bool openType = FcPatternGetString(faces->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                              isOpenTypeFormat(QString::fromUtf8(reinterpret_cast<const char*>(format)));
        if (openType || !chosen) chosen = faces->fonts[i];
        if (openType) break;
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (chosen && FcPatternGetString(chosen, FC_FILE, 0, &file) == FcResultMatch) {
        // A face without an index is read as index 0 of its file.
        FcPatternGetInteger(chosen, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
            // Only a scalable face has design-unit metrics; a bitmap-only face leaves none.
            if (FT_IS_SCALABLE(face))
                metrics = DesignMetrics{face->units_per_EM, face->ascender, face->descender, face->height};
            FT_Done_Face(face);
        }
    }
    // file points into the font set, so the set is destroyed only after FreeType has opened the
    // face.
    FcFontSetDestroy(faces);
    return metrics;
}

} // namespace

std::optional<DesignMetrics> fileMetrics(const QRawFont& font) {
    // A font that is no face must not be asked for its family, so the check comes before the lock
    // and the fontconfig lookup.
    if (!isFace(font)) return std::nullopt;
    const std::lock_guard guard(fontsLock());
    return fileMetricsLocked(font);
}

namespace {

// boxMetrics of a font that is a face.
BoxMetrics faceBoxMetrics(const QRawFont& font) {
    // faces also stores a none result, so a face with no metrics anywhere is not looked up again.
    // known is keyed by the face key plus pixel size.
    static QHash<QString, std::optional<DesignMetrics>> faces;
    static QHash<QString, BoxMetrics> known;  // by face and size
    const std::lock_guard guard(fontsLock());
    const QString face = font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
                         QString::number(font.weight());
    const QString key = face + QLatin1Char('\n') + QString::number(font.pixelSize());
    const auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    auto design = faces.constFind(face);
    if (design == faces.constEnd()) {
        std::optional<DesignMetrics> d = tableMetrics(font);
        // The table is tried before the files, and whichever result comes out is cached.
        design = faces.insert(face, d ? d : fileMetricsLocked(font));
    }
    std::optional<BoxMetrics> m = *design ? scaled(**design, font.pixelSize()) : std::nullopt;
    if (!m) m = BoxMetrics{std::round(font.ascent()), std::round(font.descent())};
    known.insert(key, *m);
    return *m;
}

} // namespace

BoxMetrics boxMetrics(const QRawFont& font) {
    // Fonts that are no face skip the caches, because building the cache key asks for the family.
    if (!isFace(font)) return BoxMetrics{std::round(font.ascent()), std::round(font.descent())};
    return faceBoxMetrics(font);
}

qreal placeLine(QTextLine& line, QStringView text, const BoxMetrics& strut, qreal y) {
    qreal above = strut.above, below = strut.below;
    // Widens above and below to the tallest face among the given runs, so the row fits the strut
    // and every face on it, aligned on the baseline.
    const auto take = [&](const QList<QGlyphRun>& glyphRuns) {
        for (const QGlyphRun& run : glyphRuns) {
            const QRawFont font = run.rawFont();
            if (!isFace(font)) continue;  // boxes of Qt's own: the row keeps its box
            const BoxMetrics m = faceBoxMetrics(font);
            above = std::max(above, m.above);
            below = std::max(below, m.below);
        }
    };
    const int from = line.textStart(), end = from + line.textLength();
    // The glyph runs of the stretches between default ignorable characters
    // (all of the line's when it has none).
    int stretch = from;
    bool whole = true;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    for (int i = from; i < end;) {
        const int at = i;
        // utf16::next reads the code point at i and moves i past it. Ordinary code points only
        // lengthen the current stretch.
        if (!defaultIgnorable(utf16::next(units, end, i))) continue;
        whole = false;
        // The runs before each default ignorable code point are taken, then the next stretch
        // starts just after it, so the ignorable one adds no room.
        if (at > stretch) take(line.glyphRuns(stretch, at - stretch));
        stretch = i;
    }
    // A line with no text takes no runs and keeps the strut's height.
    if (whole && line.textLength() > 0) take(line.glyphRuns());
    else if (!whole && end > stretch) take(line.glyphRuns(stretch, end - stretch));
    // y + above is the baseline; subtracting Qt's own ascent moves the line so its baseline lands
    // there. With a strut of 14 above and 5 below and a run of 16 and 4, the row is 21 tall with
    // its baseline at y + 16.
    line.setPosition(QPointF(0, y + above - line.ascent()));
    return above + below;
}

} // namespace tarsivel::ui
