#include "pageview/faces.h"

#include "core/util/utf16.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace tarsivel::ui {

struct Face::Chars {
    FcCharSet* set = nullptr;
    std::array<quint64, 2> ascii{};  // the first 128 code points, looked up once
    explicit Chars(FcCharSet* s) : set(s ? FcCharSetCopy(s) : nullptr) {
        for (char32_t c = 0; c < 128; ++c)
            if (set && FcCharSetHasChar(set, c)) ascii[c / 64] |= quint64(1) << (c % 64);
    }
    ~Chars() {
        if (set) FcCharSetDestroy(set);
    }
    Chars(const Chars&) = delete;
    Chars& operator=(const Chars&) = delete;
};

bool Face::has(char32_t c) const {
    if (!chars) return false;
    if (c < 128) return (chars->ascii[c / 64] >> (c % 64)) & 1;
    return chars->set && FcCharSetHasChar(chars->set, c);
}

std::mutex& fontsLock() {
    static std::mutex m;
    return m;
}

bool isOpenTypeFormat(QStringView format) {
    return format == QLatin1String("TrueType") || format == QLatin1String("CFF");
}

bool defaultIgnorable(char32_t c) {
    return c >= 0xAD && u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

namespace {

QString fcString(FcPattern* p, const char* object, int id = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, id, &s) != FcResultMatch || !s) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

// A file a browser draws from: scalable, TrueType or OpenType (never Type
// 1), readable.
bool drawable(FcPattern* p) {
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(p, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return false;
    const QString format = fcString(p, FC_FONTFORMAT);
    if (!format.isEmpty() && !isOpenTypeFormat(format)) return false;
    FcChar8* file = nullptr;
    return FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch &&
           access(reinterpret_cast<const char*>(file), R_OK) == 0;
}

// Whether fontconfig knows family (as a first name) from more than one
// foundry: Qt then names each "family [foundry]".
bool severalFoundries(const QString& family) {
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
    for (int i = 0; fonts && i < fonts->nfont; ++i)
        if (fcString(fonts->fonts[i], FC_FAMILY) == family) foundries.insert(fcString(fonts->fonts[i], FC_FOUNDRY));
    if (fonts) FcFontSetDestroy(fonts);
    return known[family] = foundries.size() > 1;
}

Face faceOf(FcPattern* p) {
    Face f;
    f.family = fcString(p, FC_FAMILY);
    f.style = fcString(p, FC_STYLE);
    f.file = fcString(p, FC_FILE).toUtf8();
    FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    f.weight = FcWeightToOpenType(weight);
    f.bold = weight >= FC_WEIGHT_DEMIBOLD;
    f.italic = slant != FC_SLANT_ROMAN;
    const QString foundry = fcString(p, FC_FOUNDRY);
    f.qtFamily = !foundry.isEmpty() && severalFoundries(f.family)
                     ? f.family + QLatin1String(" [") + foundry + QLatin1Char(']')
                     : f.family;
    FcCharSet* set = nullptr;
    FcPatternGetCharSet(p, FC_CHARSET, 0, &set);
    f.chars = std::make_shared<const Face::Chars>(set);
    return f;
}

// Names for which the browser takes any face fontconfig gives.
bool anyFaceWillDo(const QString& family) {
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
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // The family fontconfig's rules put first: an alias that prefers another
    // family puts it before the one asked for (one that accepts another, as
    // Nimbus Sans for Helvetica, puts it after).
    const QString first = fcString(pattern, FC_FAMILY);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::optional<Face> face;
    if (!fonts) return face;
    FcPattern* found = nullptr;
    for (int i = 0; i < fonts->nfont && !found; ++i)
        if (drawable(fonts->fonts[i])) found = fonts->fonts[i];
    bool taken = found && anyFaceWillDo(family);
    for (int id = 0; found && !taken; ++id) {
        const QString name = fcString(found, FC_FAMILY, id);
        if (name.isEmpty()) break;
        taken = !name.compare(first, Qt::CaseInsensitive) || !name.compare(family, Qt::CaseInsensitive) ||
                (metricClass(family) != 0 && metricClass(family) == metricClass(name));
    }
    if (taken) face = faceOf(found);
    FcFontSetDestroy(fonts);
    return face;
}

// The name the browser tries when a family is not there.
QString otherName(const QString& family) {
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
        {QStringLiteral("system-ui"), QStringLiteral("Sans")},
        {QStringLiteral("cursive"), QStringLiteral("Comic Sans MS")},
        {QStringLiteral("fantasy"), QStringLiteral("Impact")},
    };
    return names.value(family.toLower());
}

Face browserFace(const QString& family, bool bold, bool italic) {
    QStringList names;
    if (!family.isEmpty()) {
        // A generic family is the browser's font for it, then (serif,
        // monospace) whatever fontconfig gives for the generic name.
        const QString generic = genericFont(family);
        names << (generic.isEmpty() ? family : generic);
        if (!generic.isEmpty() && anyFaceWillDo(family)) names << family;
    }
    names << QStringLiteral("Times New Roman");  // the standard font
    for (const QString& name : std::as_const(names))
        for (const QString& n : {name, otherName(name)})
            if (!n.isEmpty())
                if (std::optional<Face> f = browserMatch(n, bold, italic)) return *f;
    if (std::optional<Face> f = browserMatch(QStringLiteral("Sans"), bold, italic)) return *f;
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

// Characters that take no face: the default ignorable ones and controls.
bool drawnAsNothing(char32_t c) { return c < 0x20 || defaultIgnorable(c); }

// A mark or joiner: drawn with the character before it.
bool joinsCluster(char32_t c) {
    if (c < 0x300) return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

constexpr int kClusterChars = 16;  // more marks than that are not looked at

// Reads text[at, end) cluster by cluster: a character and the marks and
// joiners after it, with those of its characters that take a face.
struct ClusterReader {
    ClusterReader(QStringView t, int from, int to)
        : text(reinterpret_cast<const char16_t*>(t.utf16())), at(from), end(to) {}

    const char16_t* text;
    int at = 0, end = 0;
    int start = 0;  // of the cluster read last
    char32_t chars[kClusterChars] = {};
    int count = 0;

    bool next() {
        if (at >= end) return false;
        start = at;
        count = 0;
        const char32_t c = utf16::next(text, end, at);
        if (!drawnAsNothing(c)) chars[count++] = c;
        while (at < end) {
            int after = at;
            const char32_t mark = utf16::next(text, end, after);
            if (!joinsCluster(mark)) break;
            at = after;
            if (!drawnAsNothing(mark) && count < kClusterChars) chars[count++] = mark;
        }
        return true;
    }
};

bool hasAll(const Face& f, const char32_t* chars, int count) {
    return std::all_of(chars, chars + count, [&](char32_t c) { return f.has(c); });
}

// The clusters of a stretch of text that its face lacks characters of, and
// the face each goes to.
class FaceChooser {
public:
    FaceChooser(QString& text, int from, int end) : text_(text) {
        ClusterReader reader(text, from, end);
        int segment = 0;
        UScriptCode current = USCRIPT_COMMON;
        while (reader.next()) {
            Cluster c;
            c.start = reader.start;
            c.end = reader.at;
            c.first = int(chars_.size());
            c.count = reader.count;
            chars_.insert(chars_.end(), reader.chars, reader.chars + reader.count);
            if (c.count > 0) {
                UErrorCode error = U_ZERO_ERROR;
                const UScriptCode script = uscript_getScript(UChar32(reader.chars[0]), &error);
                if (U_SUCCESS(error) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED &&
                    script != USCRIPT_UNKNOWN)
                    c.script = script;
            }
            // A script of its own begins a segment; the others go with the
            // script before them (at the start, with the one after them).
            if (c.script != USCRIPT_COMMON) {
                if (current != USCRIPT_COMMON && c.script != current) ++segment;
                current = c.script;
            }
            c.segment = segment;
            clusters_.push_back(c);
        }
    }

    void choose(const Face& face, const Face& standard) {
        face_ = &face;
        standard_ = &standard;
        for (Cluster& c : clusters_) {
            if (c.count == 0) continue;  // goes with its neighbours
            if (const Cover cover = covers(face, c); cover != Cover::No) decide(c, nullptr, cover);
            else c.state = Cluster::Open;
        }
        for (std::size_t a = 0; a < clusters_.size();) {
            std::size_t b = a;
            while (b < clusters_.size() && clusters_[b].segment == clusters_[a].segment) ++b;
            chooseInSegment(a, b, face, standard);
            a = b;
        }
    }

    // Writes the clusters drawn through their composed form composed, and
    // gives the runs of faces.
    void runs(std::vector<FaceRun>& out) {
        const Face* current = nullptr;
        for (const Cluster& c : clusters_)
            if (c.state == Cluster::Chosen) {
                current = c.face;
                break;
            }
        for (const Cluster& c : clusters_) {
            if (c.composed) writeComposed(c);
            if (c.missing) writeMissing(c);
            if (c.state == Cluster::Chosen) current = c.face;
            if (!out.empty() && out.back().face == current && out.back().from + out.back().length == c.start)
                out.back().length += c.end - c.start;
            else
                out.push_back({c.start, c.end - c.start, current});
        }
    }

private:
    struct Cluster {
        int start = 0, end = 0;
        int first = 0, count = 0;  // its characters that take a face, in chars_
        UScriptCode script = USCRIPT_COMMON;  // of its first: COMMON for none of its own
        int segment = 0;
        enum State { Any, Open, Chosen } state = Any;
        const Face* face = nullptr;  // when chosen; nullptr: the face asked for
        bool composed = false;       // drawn through its composed form
        bool missing = false;        // a character of it is in no face
        int composedFirst = -1, composedCount = 0;  // in chars_; -1 not yet looked at
    };
    enum class Cover { No, Whole, Composed };

    // The composed form of c, when it is shorter than c (else none).
    QString composedForm(const Cluster& c) const {
        const QString form = QStringView(text_).mid(c.start, c.end - c.start).toString().normalized(
            QString::NormalizationForm_C);
        return form.size() < c.end - c.start ? form : QString();
    }

    // The characters of c's composed form (none when it has none), read
    // once.
    void readComposed(Cluster& c) {
        if (c.composedFirst >= 0) return;
        const QString form = c.count > 1 ? composedForm(c) : QString();  // one character stays one
        c.composedFirst = int(chars_.size());
        ClusterReader reader(form, 0, int(form.size()));
        while (reader.next()) chars_.insert(chars_.end(), reader.chars, reader.chars + reader.count);
        c.composedCount = int(chars_.size()) - c.composedFirst;
    }

    Cover covers(const Face& f, Cluster& c) {
        if (hasAll(f, chars_.data() + c.first, c.count)) return Cover::Whole;
        readComposed(c);
        return c.composedCount > 0 && hasAll(f, chars_.data() + c.composedFirst, c.composedCount)
                   ? Cover::Composed
                   : Cover::No;
    }

    static void decide(Cluster& c, const Face* face, Cover cover) {
        c.state = Cluster::Chosen;
        c.face = face;
        c.composed = cover == Cover::Composed;
    }

    void chooseInSegment(std::size_t a, std::size_t b, const Face& face, const Face& standard) {
        if (&standard != &face)
            for (std::size_t i = a; i < b; ++i)
                if (clusters_[i].state == Cluster::Open)
                    if (const Cover cover = covers(standard, clusters_[i]); cover != Cover::No)
                        decide(clusters_[i], &standard, cover);
        for (;;) {
            // The fallback face for the first cluster of the segment's own
            // script, else for the first, draws all it has of the rest.
            Cluster* hint = nullptr;
            for (std::size_t i = a; i < b; ++i) {
                Cluster& c = clusters_[i];
                if (c.state != Cluster::Open) continue;
                if (!hint) hint = &c;
                if (c.script != USCRIPT_COMMON) {
                    hint = &c;
                    break;
                }
            }
            if (!hint) return;
            const Face* fallback = fallbackFace(chars_.data() + hint->first, hint->count);
            readComposed(*hint);
            if (!fallback && hint->composedCount > 0)
                fallback = fallbackFace(chars_.data() + hint->composedFirst, hint->composedCount);
            if (!fallback) {
                // No face has it whole: it stays with face (Qt's own
                // fallback draws what face lacks, and face what no face has).
                decide(*hint, nullptr, Cover::Whole);
                hint->missing = std::any_of(chars_.begin() + hint->first, chars_.begin() + hint->first + hint->count,
                                            [&](char32_t c) { return inNoFace(c, face, standard); });
                continue;
            }
            for (std::size_t i = a; i < b; ++i)
                if (clusters_[i].state == Cluster::Open)
                    if (const Cover cover = covers(*fallback, clusters_[i]); cover != Cover::No)
                        decide(clusters_[i], fallback, cover);
        }
    }

    static bool inNoFace(char32_t c, const Face& face, const Face& standard) {
        return !face.has(c) && !standard.has(c) && !fallbackFace(c);
    }

    // Writes each character of c that no face has as a noncharacter of its
    // length, U+FFFF or U+10FFFF. Qt draws a character in a font that
    // supports its script: for a script no face covers, in a font of its
    // own that is none (boxes of another size, and asking it for its
    // family ends the program). A noncharacter has no script, and no font
    // has it: Qt draws it in the face, as that face's missing-glyph box, as
    // a browser draws what no face has.
    void writeMissing(const Cluster& c) {
        auto* units = reinterpret_cast<char16_t*>(text_.data());
        for (int i = c.start; i < c.end;) {
            const int at = i;
            const char32_t ch = utf16::next(units, c.end, i);
            if (drawnAsNothing(ch) || !inNoFace(ch, *face_, *standard_)) continue;
            if (i - at == 1) {
                units[at] = 0xFFFF;
            } else {
                units[at] = 0xDBFF;  // U+10FFFF
                units[at + 1] = 0xDFFF;
            }
        }
    }

    void writeComposed(const Cluster& c) {
        const QString form = composedForm(c);
        for (int i = c.start; i < c.end; ++i)
            text_[i] = i - c.start < form.size() ? form[i - c.start] : QChar(0x034F);  // drawn as nothing
    }

    QString& text_;
    const Face* face_ = nullptr;      // what the text asks for
    const Face* standard_ = nullptr;  // and the standard face in its weight and slant
    std::vector<Cluster> clusters_;
    std::vector<char32_t> chars_;
};

} // namespace

const Face& faceFor(const QString& family, bool bold, bool italic) {
    // Node-based: a face stays where it is when others are added.
    static std::unordered_map<QString, Face> faces;
    const std::lock_guard guard(fontsLock());
    const QString key = family + QLatin1Char('\n') + QLatin1Char(bold ? '1' : '0') + QLatin1Char(italic ? '1' : '0');
    auto it = faces.find(key);
    if (it == faces.end()) it = faces.emplace(key, browserFace(family, bold, italic)).first;
    return it->second;
}

const Face* fallbackFace(const char32_t* chars, int count) {
    const std::lock_guard guard(fontsLock());
    FallbackList& list = fallbackList();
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
    for (const Face& f : list.faces)
        if (std::all_of(chars, chars + count, [&](char32_t c) { return f.has(c); })) return &f;
    return nullptr;
}

void setFace(QFont& font, const Face& face, bool bold, bool italic) {
    font.setFamilies({face.qtFamily});
    font.setStyleName(face.style);
    // Qt emboldens a face that is not bold when asked for QFont::Bold or
    // more, and slants one that is not italic when asked for italic.
    const int asked = bold ? 700 : 400;
    font.setWeight(asked > face.weight + 200 ? QFont::Bold : QFont::Weight(std::clamp(face.weight, 1, 1000)));
    font.setItalic(italic);
}

QString pageFamily(const QString& listedFamily) {
    static const QHash<QString, QString> generic = {
        {QStringLiteral("Serif"), QStringLiteral("serif")},
        {QStringLiteral("Sans Serif"), QStringLiteral("sans-serif")},
        {QStringLiteral("Monospace"), QStringLiteral("monospace")},
    };
    const auto it = generic.constFind(listedFamily);
    if (it == generic.constEnd()) return listedFamily;
    // A font of that very name is listed under it.
    const std::lock_guard guard(fontsLock());
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = listedFamily.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    const bool installed = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    return installed ? listedFamily : *it;
}

void fallbackRuns(QString& text, int from, int length, const Face& face, const Face& standard,
                  std::vector<FaceRun>& runs) {
    const int end = from + length;
    if (length <= 0) return;
    // Most text is all in its face: one pass over it.
    ClusterReader reader(text, from, end);
    bool lacks = false;
    while (!lacks && reader.next()) lacks = !hasAll(face, reader.chars, reader.count);
    if (!lacks) {
        runs.push_back({from, length, nullptr});
        return;
    }
    FaceChooser chooser(text, from, end);
    chooser.choose(face, standard);
    chooser.runs(runs);
}

} // namespace tarsivel::ui
