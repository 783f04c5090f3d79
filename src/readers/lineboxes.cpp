/*
 * Picks the faces a browser would draw a page's text in, and measures how tall a line box is from
 * those faces' vertical metrics. faceFor asks browserFace for a chain of candidate names and tries
 * each through browserMatch: fontconfig sorts the fonts, the first drawable file is kept, and it
 * is accepted only when one of its family names fits. fallbackRuns cuts text into clusters and
 * asks fallbackFace for a face that holds each cluster, taken from a language-ordered list that
 * fallbackList builds once. faceFor and fallbackFace share one mutex. boxMetrics turns hhea or
 * FreeType design metrics into rounded pixel room through scaled, and placeLine takes the largest
 * room among a line's glyph runs.
 */
#include "readers/lineboxes.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <QTextLine>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace tarsivel::ui {

// --- Faces -------------------------------------------------------------------

struct Face::Chars {
    FcCharSet* set = nullptr;
    // Bit c % 64 of word c / 64: for example 'A' (65) is bit 1 of ascii[1].
    std::array<quint64, 2> ascii{};  // the first 128 code points, looked up once
    // FcCharSetCopy adds a reference that the destructor gives back, so each Chars holds its own
    // reference even when the pattern it came from is destroyed.
    explicit Chars(FcCharSet* s) : set(s ? FcCharSetCopy(s) : nullptr) {
        for (char32_t c = 0; c < 128; ++c)
            if (set && FcCharSetHasChar(set, c)) ascii[c / 64] |= quint64(1) << (c % 64);
    }
    ~Chars() {
        if (set) FcCharSetDestroy(set);
    }
    // Copying is deleted so the one reference is never released twice.
    Chars(const Chars&) = delete;
    Chars& operator=(const Chars&) = delete;
};

// A default Face with no Chars has no characters at all; code points below 128 are answered from
// the bitmap without calling fontconfig.
bool Face::has(char32_t c) const {
    if (!chars) return false;
    if (c < 128) return (chars->ascii[c / 64] >> (c % 64)) & 1;
    return chars->set && FcCharSetHasChar(chars->set, c);
}

namespace {

// A function-local static, so the mutex exists before faceFor or fallbackFace first lock it.
std::mutex& facesLock() {
    static std::mutex m;
    return m;
}

// A missing object, or a missing value at index id, gives an empty string, so callers treat absent
// and empty the same way.
QString fcString(FcPattern* p, const char* object, int id = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, id, &s) != FcResultMatch || !s) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

// A file a browser draws from: scalable, TrueType or OpenType (never Type
// 1), readable.
bool drawable(FcPattern* p) {
    FcBool scalable = FcFalse;
    // A pattern without FC_SCALABLE counts as not scalable.
    if (FcPatternGetBool(p, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return false;
    const QString format = fcString(p, FC_FONTFORMAT);
    // An empty format is let through; any named format other than TrueType or CFF is refused.
    if (!format.isEmpty() && format != QLatin1String("TrueType") && format != QLatin1String("CFF")) return false;
    FcChar8* file = nullptr;
    return FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch &&
           access(reinterpret_cast<const char*>(file), R_OK) == 0;
}

// Whether fontconfig knows family (as a first name) from more than one
// foundry: Qt then names each "family [foundry]".
bool severalFoundries(const QString& family) {
    // Results are kept for every family asked, negative results included. The shown callers reach
    // this through faceFor or fallbackFace, which both hold facesLock.
    static QHash<QString, bool> known;
    const auto it = known.constFind(family);
    if (it != known.constEnd()) return *it;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FOUNDRY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    QSet<QString> foundries;
    // Only the first family name (id 0) is compared, so a font listed under the name as an alias
    // does not count toward the foundries.
    for (int i = 0; fonts && i < fonts->nfont; ++i)
        if (fcString(fonts->fonts[i], FC_FAMILY) == family) foundries.insert(fcString(fonts->fonts[i], FC_FOUNDRY));
    if (fonts) FcFontSetDestroy(fonts);
    // An empty foundry string counts as one more foundry: two fonts of the family, one with a
    // foundry and one without, give true.
    return known[family] = foundries.size() > 1;
}

Face faceOf(FcPattern* p) {
    Face f;
    f.family = fcString(p, FC_FAMILY);
    f.style = fcString(p, FC_STYLE);
    f.file = fcString(p, FC_FILE).toUtf8();
    // Each Get call leaves its default when the object is missing: index 0, regular weight, roman
    // slant.
    FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    // Demibold and heavier count as bold, so a semibold face is treated as bold.
    f.bold = weight >= FC_WEIGHT_DEMIBOLD;
    // Any slant other than roman, oblique included, counts as italic.
    f.italic = slant != FC_SLANT_ROMAN;
    const QString foundry = fcString(p, FC_FOUNDRY);
    // For example, family "X" from foundry "f", where fontconfig knows "X" from two foundries,
    // gives "X [f]".
    f.qtFamily = !foundry.isEmpty() && severalFoundries(f.family)
                     ? f.family + QLatin1String(" [") + foundry + QLatin1Char(']')
                     : f.family;
    FcCharSet* set = nullptr;
    FcPatternGetCharSet(p, FC_CHARSET, 0, &set);
    // A face without a charset still gets a Chars, with an empty bitmap, so has() is false for
    // every character.
    f.chars = std::make_shared<const Face::Chars>(set);
    return f;
}

// Names for which the browser takes any face fontconfig gives.
bool anyFaceWillDo(const QString& family) {
    // Only empty, "sans", "serif" and "monospace" match, ignoring case; "sans-serif" does not.
    return family.isEmpty() || !family.compare(QLatin1String("sans"), Qt::CaseInsensitive) ||
           !family.compare(QLatin1String("serif"), Qt::CaseInsensitive) ||
           !family.compare(QLatin1String("monospace"), Qt::CaseInsensitive);
}

// The browser's classes of families drawn alike letter for letter (0: none):
// one may stand for another.
int metricClass(const QString& family) {
    static const QHash<QString, int> classes = {
        {QStringLiteral("arial"), 1},           {QStringLiteral("arimo"), 1},
        {QStringLiteral("liberation sans"), 1}, {QStringLiteral("times new roman"), 2},
        {QStringLiteral("tinos"), 2},           {QStringLiteral("liberation serif"), 2},
        {QStringLiteral("courier new"), 3},     {QStringLiteral("cousine"), 3},
        {QStringLiteral("liberation mono"), 3}, {QStringLiteral("symbol"), 4},
        {QStringLiteral("symbol neu"), 4},      {QStringLiteral("calibri"), 5},
        {QStringLiteral("carlito"), 5},         {QStringLiteral("cambria"), 6},
        {QStringLiteral("caladea"), 6},
    };
    // Lookup is by lowercased name. An unlisted family gets 0, and browserMatch never treats class
    // 0 as a match.
    return classes.value(family.toLower(), 0);
}

// The face fontconfig gives for family, when the browser takes it for it.
std::optional<Face> browserMatch(const QString& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Config substitution has to come before the defaults and before FcFontSort; the sort then
    // ranks fonts against the substituted pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // The family fontconfig's rules put first: an alias that prefers another
    // family puts it before the one asked for (one that accepts another, as
    // Nimbus Sans for Helvetica, puts it after).
    const QString first = fcString(pattern, FC_FAMILY);
    FcResult result = FcResultNoMatch;
    // With trim off, FcFontSort returns every font in order of closeness, so the loop below can
    // skip undrawable files and still find a candidate.
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::optional<Face> face;
    if (!fonts) return face;
    FcPattern* found = nullptr;
    for (int i = 0; i < fonts->nfont && !found; ++i)
        if (drawable(fonts->fonts[i])) found = fonts->fonts[i];
    // For the names in anyFaceWillDo, the first drawable font is taken whatever its family.
    bool taken = found && anyFaceWillDo(family);
    // Walks the candidate's family names by id until one is empty. For example, when "Arial" is
    // asked and the candidate is named "Liberation Sans", both are in metric class 1, so it is
    // taken.
    for (int id = 0; found && !taken; ++id) {
        const QString name = fcString(found, FC_FAMILY, id);
        if (name.isEmpty()) break;
        taken = !name.compare(first, Qt::CaseInsensitive) || !name.compare(family, Qt::CaseInsensitive) ||
                (metricClass(family) != 0 && metricClass(family) == metricClass(name));
    }
    // found points into fonts, so faceOf must copy from it before the set is destroyed.
    if (taken) face = faceOf(found);
    FcFontSetDestroy(fonts);
    return face;
}

// The name the browser tries when a family is not there.
QString otherName(const QString& family) {
    // Each pair goes both ways, so an asked family and its other name are both tried.
    static const QHash<QString, QString> names = {
        {QStringLiteral("courier"), QStringLiteral("Courier New")},
        {QStringLiteral("courier new"), QStringLiteral("Courier")},
        {QStringLiteral("times"), QStringLiteral("Times New Roman")},
        {QStringLiteral("times new roman"), QStringLiteral("Times")},
        {QStringLiteral("arial"), QStringLiteral("Helvetica")},
        {QStringLiteral("helvetica"), QStringLiteral("Arial")},
    };
    return names.value(family.toLower());
}

// The browser's fonts for CSS's generic families.
QString genericFont(const QString& family) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("serif"), QStringLiteral("Times New Roman")},
        {QStringLiteral("sans-serif"), QStringLiteral("Arial")},
        {QStringLiteral("monospace"), QStringLiteral("Monospace")},
        {QStringLiteral("cursive"), QStringLiteral("Comic Sans MS")},
        {QStringLiteral("fantasy"), QStringLiteral("Impact")},
    };
    return names.value(family.toLower());
}

// Candidate order, each name followed by its other name. For "sans-serif": Arial, Helvetica, Times
// New Roman, Times, then "Sans". For "serif": Times New Roman, Times, "serif", then Times New
// Roman and Times again, then "Sans".
Face browserFace(const QString& family, bool bold, bool italic) {
    QStringList names;
    if (!family.isEmpty()) {
        // A generic family is the browser's font for it, then (serif,
        // monospace) whatever fontconfig gives for the generic name.
        const QString generic = genericFont(family);
        names << (generic.isEmpty() ? family : generic);
        // Only the generic names that anyFaceWillDo accepts get their own generic name as a
        // fallback; in the generic table these are serif and monospace.
        if (!generic.isEmpty() && anyFaceWillDo(family)) names << family;
    }
    names << QStringLiteral("Times New Roman");  // the standard font
    for (const QString& name : std::as_const(names))
        for (const QString& n : {name, otherName(name)})
            if (!n.isEmpty())
                if (std::optional<Face> f = browserMatch(n, bold, italic)) return *f;
    // "Sans" is in anyFaceWillDo, so any drawable font ends the search here.
    if (std::optional<Face> f = browserMatch(QStringLiteral("Sans"), bold, italic)) return *f;
    // An empty file marks this as no face, and the empty family leaves the choice to Qt.
    Face none;  // no fonts: Qt's own default
    none.bold = bold;
    none.italic = italic;
    return none;
}

// fontconfig's faces for the browser's language, in its order, and the
// choice among them made for each character.
struct FallbackList {
    std::vector<Face> faces;
    QHash<char32_t, int> chosen;  // by character: a face, or -1 for none
};

FallbackList& fallbackList() {
    // Built once on the first call: fonts installed or a locale changed afterwards are not seen.
    // faces never changes after this point, so pointers into it stay valid.
    static FallbackList list = [] {
        FallbackList l;
        const QLocale system = QLocale::system();
        const QByteArray language =
            system.language() == QLocale::C ? QByteArrayLiteral("en-us") : system.bcp47Name().toLower().toUtf8();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.constData()));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (fonts) {
            for (int i = 0; i < fonts->nfont; ++i)
                if (drawable(fonts->fonts[i])) l.faces.push_back(faceOf(fonts->fonts[i]));
            FcFontSetDestroy(fonts);
        }
        return l;
    }();
    return list;
}

bool ignorable(char32_t c) {
    // C0 controls, ZWNJ, ZWJ and both variation-selector ranges are never looked up in a face.
    return c < 0x20 || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// A mark or joiner: drawn with the character before it.
bool joinsCluster(char32_t c) {
    // Every combining mark lies at U+0300 or above, so lower code points skip the category lookup.
    if (c < 0x300) return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

} // namespace

const Face& faceFor(const QString& family, bool bold, bool italic) {
    // Node-based: a face stays where it is when others are added.
    static std::unordered_map<QString, Face> faces;
    const std::lock_guard guard(facesLock());
    // For example, "Arial", bold and not italic gives the key "Arial\n10".
    const QString key = family + QLatin1Char('\n') + QLatin1Char(bold ? '1' : '0') + QLatin1Char(italic ? '1' : '0');
    auto it = faces.find(key);
    // browserFace runs while the lock is held, so callers asking for other families wait behind
    // the fontconfig work.
    if (it == faces.end()) it = faces.emplace(key, browserFace(family, bold, italic)).first;
    return it->second;
}

const Face* fallbackFace(const char32_t* chars, int count) {
    const std::lock_guard guard(facesLock());
    FallbackList& list = fallbackList();
    // Single characters are remembered in chosen, misses included as -1; a cluster of several
    // characters is searched again on every call.
    if (count == 1) {
        auto it = list.chosen.constFind(chars[0]);
        if (it == list.chosen.constEnd()) {
            int chosen = -1;
            for (std::size_t i = 0; i < list.faces.size() && chosen < 0; ++i)
                if (list.faces[i].has(chars[0])) chosen = int(i);
            it = list.chosen.insert(chars[0], chosen);
        }
        return *it < 0 ? nullptr : &list.faces[std::size_t(*it)];
    }
    // The first face in language order that has every character of the cluster; with count 0,
    // all_of is true and the first face is returned.
    for (const Face& f : list.faces)
        if (std::all_of(chars, chars + count, [&](char32_t c) { return f.has(c); })) return &f;
    return nullptr;
}

void fallbackRuns(QStringView text, int from, int length, const Face& face, std::vector<FaceRun>& runs) {
    const int end = from + length;
    // An unpaired surrogate, or a pair split by end, is returned as one code unit.
    const auto codePoint = [&](int i, int& units) -> char32_t {
        units = 1;
        if (text[i].isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate()) {
            units = 2;
            return QChar::surrogateToUcs4(text[i], text[i + 1]);
        }
        return text[i].unicode();
    };
    // Marks past the 16th still join the cluster's run but are not checked against face.
    constexpr int kClusterChars = 16;  // more marks than that are not looked at
    char32_t cluster[kClusterChars];
    for (int i = from; i < end;) {
        const int start = i;
        int units = 0, n = 0;
        const char32_t c = codePoint(i, units);
        i += units;
        bool lacks = false;
        // An ignorable first character is neither stored nor tested, so a cluster made only of
        // such characters stays with face.
        if (!ignorable(c)) {
            cluster[n++] = c;
            lacks = !face.has(c);
        }
        while (i < end) {
            const char32_t next = codePoint(i, units);
            if (!joinsCluster(next)) break;
            i += units;
            if (ignorable(next) || n == kClusterChars) continue;
            cluster[n++] = next;
            lacks = lacks || !face.has(next);
        }
        // A cluster no face has whole stays with face (Qt's own fallback
        // draws what it lacks).
        const Face* fallback = lacks ? fallbackFace(cluster, n) : nullptr;
        // Runs with a null face, which keep face, are pushed too, so runs covers the whole range.
        // A run is merged into the previous one only when it has the same face and starts exactly
        // where that one ends.
        if (!runs.empty() && runs.back().face == fallback && runs.back().from + runs.back().length == start)
            runs.back().length += i - start;
        else
            runs.push_back({start, i - start, fallback});
    }
}

// --- Line boxes --------------------------------------------------------------

std::optional<BoxMetrics> scaled(const DesignMetrics& d, qreal pixelSize) {
    if (d.unitsPerEm <= 0) return std::nullopt;
    const qreal scale = pixelSize / d.unitsPerEm;
    const qreal ascent = std::round(d.ascender * scale);
    const qreal descent = std::round(-d.descender * scale);
    // The gap is height minus ascender-to-descender, never negative. With 2048 units per em,
    // ascender 1854, descender -434 and height 2355 at 16 px: ascent 14, descent 3, gap 1, giving
    // above 14 and below 4.
    const qreal gap = std::round(std::max(0, d.height - d.ascender + d.descender) * scale);
    // Metrics that round to no height at all give none, and boxMetrics then falls back to Qt's
    // metrics.
    if (ascent + descent <= 0) return std::nullopt;
    return BoxMetrics{ascent + std::floor(gap / 2), descent + std::ceil(gap / 2)};
}

namespace {

qint16 bigEndian16(const QByteArray& table, int at) {
    // Reads a signed big-endian 16-bit value starting at byte at.
    return qint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

} // namespace

std::optional<DesignMetrics> tableMetrics(const QRawFont& font) {
    const QByteArray hhea = font.fontTable("hhea");
    // The ascender, descender and line gap sit at bytes 4, 6 and 8, so at least 10 bytes are
    // needed.
    if (hhea.size() < 10) return std::nullopt;
    const int ascender = bigEndian16(hhea, 4), descender = bigEndian16(hhea, 6);
    // A negative line gap is treated as 0, so height is never less than the ascender-to-descender
    // distance.
    return DesignMetrics{int(font.unitsPerEm()), ascender, descender,
                         ascender - descender + std::max<int>(0, bigEndian16(hhea, 8))};
}

std::optional<DesignMetrics> fileMetrics(const QRawFont& font) {
    // Initialised once and kept for the process; if initialisation fails, every call returns none.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    if (!library) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    // The toUtf8 temporaries live until the end of the statement, and fontconfig copies the string
    // into the pattern.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(font.styleName().toUtf8().constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!faces) return std::nullopt;
    std::optional<DesignMetrics> metrics;
    FcPattern* chosen = nullptr;
    // Takes the first TrueType or CFF face of the family and style, else the first listed face of
    // any format.
    for (int i = 0; i < faces->nfont; ++i) {
        FcChar8* format = nullptr;
        const bool openType = FcPatternGetString(faces->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                              (qstrcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 ||
                               qstrcmp(reinterpret_cast<const char*>(format), "CFF") == 0);
        if (openType || !chosen) chosen = faces->fonts[i];
        if (openType) break;
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (chosen && FcPatternGetString(chosen, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(chosen, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
            // A bitmap face gives no metrics, so boxMetrics uses Qt's ascent and descent for it.
            if (FT_IS_SCALABLE(face))
                metrics = DesignMetrics{face->units_per_EM, face->ascender, face->descender, face->height};
            FT_Done_Face(face);
        }
    }
    FcFontSetDestroy(faces);
    return metrics;
}

// Two caches: design metrics by family, style and weight, and pixel room by those plus pixel size,
// so each size of a face is scaled only once.
BoxMetrics boxMetrics(const QRawFont& font) {
    static QHash<QString, std::optional<DesignMetrics>> faces;
    static QHash<QString, BoxMetrics> known;  // by face and size
    const QString face = font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
                         QString::number(font.weight());
    const QString key = face + QLatin1Char('\n') + QString::number(font.pixelSize());
    const auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    auto design = faces.constFind(face);
    if (design == faces.constEnd()) {
        std::optional<DesignMetrics> d = tableMetrics(font);
        // A face that neither source can read is stored as none, so fontconfig and FreeType are
        // not asked about it again.
        design = faces.insert(face, d ? d : fileMetrics(font));
    }
    std::optional<BoxMetrics> m = *design ? scaled(**design, font.pixelSize()) : std::nullopt;
    // Qt's ascent and descent rounded to the nearest pixel, when no design metrics or no height
    // are available.
    if (!m) m = BoxMetrics{std::round(font.ascent()), std::round(font.descent())};
    known.insert(key, *m);
    return *m;
}

qreal placeLine(QTextLine& line, const BoxMetrics& strut, qreal y) {
    qreal above = strut.above, below = strut.below;
    // An empty line is sized by the strut alone.
    if (line.textLength() > 0) {
        for (const QGlyphRun& run : line.glyphRuns()) {
            const BoxMetrics m = boxMetrics(run.rawFont());
            above = std::max(above, m.above);
            below = std::max(below, m.below);
        }
    }
    // y + above is the baseline, and Qt places a line by its top, so its own ascent is taken off.
    // For example, a strut of 14/4 with one run of 16/5 puts the baseline at y + 16 and returns
    // 21.
    line.setPosition(QPointF(0, y + above - line.ascent()));
    return above + below;
}

} // namespace tarsivel::ui
