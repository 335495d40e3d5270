#include "platform/vcl/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/ApplicationTies.h"
#include "platform/vcl/Controls.h"

namespace {

// A face's width is judged by the sample's advance: the letters and digits the windows show.
const QString kSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

struct Face {
    const char* designed;
    QStringList families;   // the metric-compatible faces, the first one present drawn
    // The sample's advance per pixel of character height in the designed face, regular and bold:
    // what a face drawn in its place may take at most.
    double regularWidth;
    double boldWidth;
};

// Widths measured on the metric-compatible faces (Liberation Sans for Arial). MS Sans Serif's only
// entry is its 8-point bitmap (character height 11); see FaceFor.
const Face kFaces[] = {
    {"MS Sans Serif", {"MS Sans Serif", "Tahoma"}, 34.82, 34.82},
    {"Tahoma", {"Tahoma"}, 33.91, 39.14},
    {"Arial", {"Arial", "Liberation Sans", "Arimo"}, 35.86, 37.41},
};

// Not tahomabd.ttf: its outlines have the bold advances but regular strokes, so that bold texts
// would look regular. Qt thickens Tahoma's strokes itself, and MakeFont spaces them out to the bold
// width. MS Sans Serif's file holds bitmaps only; Tahoma draws from outlines too (bold, and the
// sizes without a bitmap).
struct FaceFile {
    const char* name;
    bool outlines;
};
const FaceFile kFaceFiles[] = {{"ms_sans_serif.ttf", false}, {"tahoma.ttf", true}};

// The character heights the windows draw Tahoma in (8, 10, 12 and 14 points; MS Sans Serif's
// larger heights draw in Tahoma too), then the rest of the usual range.
const int kDrawnHeights[] = {11, 13, 16, 19, 8, 9, 10, 12, 14, 15, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

// The character height of the class library's default face, and of MS Sans Serif's bitmap.
constexpr int kDefaultHeight = 11;
const char* const kDefaultFace = "MS Sans Serif";

// The designed face a control's font follows, kept on its widget for the controls inside it.
const char* const kFaceProperty = "calivoDesignedFace";
const char* const kHeightProperty = "calivoDesignedHeight";

// The faces added to the application's font database, and the fonts drawn from them: among the
// layer's ties to the application, so that they leave it with the other ties (a plug-in freeing
// its last window), on the application's thread. At the application's own end its font database
// goes anyway. They keep nothing in the store, which a plug-in's unload may have destroyed
// before the ties go.
class LoadedFaces : public QObject {
public:
    using QObject::QObject;
    ~LoadedFaces() override
    {
        if (QCoreApplication::instance())
            for (int id : ids) QFontDatabase::removeApplicationFont(id);
    }
    std::vector<int> ids;
    std::map<std::tuple<std::string, int, bool>, QFont> fonts;
};

struct FaceStore {
    std::string folder = DesignedFaceFolder;
    QPointer<LoadedFaces> loaded;
};

FaceStore& Store()
{
    static FaceStore store;
    return store;
}

bool SameName(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const Face* FaceFor(const std::string& name, int height, bool bold)
{
    // The metric-compatible MS Sans Serif holds bitmaps only, and Qt reaches just the first of them
    // (the 8-point one). Other heights, and bold, draw in Tahoma: the scalable face that Windows
    // itself puts in MS Sans Serif's place, a little narrower.
    if (SameName(name, "MS Sans Serif") && (height != kDefaultHeight || bold)) return &kFaces[1];
    for (const Face& f : kFaces)
        if (SameName(name, f.designed)) return &f;
    return nullptr;
}

// MS Sans Serif is a bitmap face in sizes of character height 11, 13, 16, 19, 23 and 29 (8 to 24
// points); Windows draws a height in between in the next smaller one. So does its stand-in here.
int BitmapSansHeight(int height)
{
    int drawn = height;
    for (int size : {11, 13, 16, 19, 23, 29})
        if (size <= height) drawn = size;
    return drawn;
}

// The character height in pixels of a class-library height.
int CharacterHeight(int height)
{
    if (height < 0) return -height;
    // A cell height holds the internal leading too: 13 for the 8-point faces' 11.
    return (height * kDefaultHeight + 6) / 13;
}

QFont MakeFont(const std::string& name, int height, bool bold)
{
    QFont font;
    font.setPixelSize(std::max(height, 1));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Set whether or not they are changed, so that a control never takes the form face's narrowing
    // or spacing.
    font.setStretch(QFont::Unstretched);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setWordSpacing(0);
    // Letter by letter, as the class library draws: no ligatures, no kerning. The faces carry
    // ligatures that would change the texts themselves ("TM" of the mnemonic DTMR as a trademark
    // sign, "..." as one ellipsis, "fi" as one glyph) and move their letters off the designed widths.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    const Face* face = FaceFor(name, height, bold);
    if (!face) {
        font.setFamilies({QString::fromStdString(name)});
        return font;
    }
    font.setFamilies(face->families);
    // None of the faces present (the machine's own face stands in), or one wider than designed:
    // narrow it until the designed texts fit again.
    const double designed = (bold ? face->boldWidth : face->regularWidth) * height;
    double drawn = QFontMetricsF(font).horizontalAdvance(kSample);
    int stretch = QFont::Unstretched;
    while (drawn > designed * 1.01 && stretch > QFont::UltraCondensed) {
        stretch = std::max(QFont::UltraCondensed + 0, std::min(stretch - 1, static_cast<int>(100 * designed / drawn)));
        font.setStretch(stretch);
        drawn = QFontMetricsF(font).horizontalAdvance(kSample);
    }
    // A bold drawn by thickening a regular face keeps the regular advances: space the letters out
    // to the designed bold width, which the texts were laid out for.
    if (bold && drawn < designed * 0.99) {
        double spacing = (designed - drawn) / kSample.size();
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        while (QFontMetricsF(font).horizontalAdvance(kSample) > designed && spacing > 0.1) {
            spacing -= 0.1;
            font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        }
        font.setWordSpacing(-spacing);   // a bold space is no wider than the regular one
    }
    return font;
}

// The designed face and height a control sits in: the nearest widget, from its own up, that was
// given one.
void InheritedFace(const QWidget* widget, std::string& name, int& height)
{
    if (!name.empty() && height != 0) return;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant face = w->property(kFaceProperty);
        if (face.isValid()) {
            if (name.empty()) name = face.toString().toStdString();
            if (height == 0) height = w->property(kHeightProperty).toInt();
            return;
        }
    }
    if (name.empty()) name = kDefaultFace;
    if (height == 0) height = kDefaultHeight;
}

// A whole number of font units that FreeType turns into the wanted pixels at every size where one
// can, the sizes first in the list first. `interval` gives, for a size, the real numbers of pixels
// that FreeType's rounding takes to the wanted figure. False when no size can have it.
bool SolveFontUnits(int unitsPerEm, const std::function<std::pair<double, double>(int ppem)>& interval, int& units)
{
    double lo = -1e9, hi = 1e9;
    bool any = false;
    for (int ppem : kDrawnHeights) {
        const auto [from, to] = interval(ppem);
        const double newLo = std::max(lo, from * unitsPerEm / ppem), newHi = std::min(hi, to * unitsPerEm / ppem);
        if (std::ceil(newLo) > std::floor(newHi)) continue;   // this size cannot agree with those before
        lo = newLo;
        hi = newHi;
        any = true;
    }
    if (!any) return false;
    units = int(std::floor((std::ceil(lo) + std::floor(hi)) / 2));
    return true;
}

// Lines of text lie as far apart as the class library puts them: a face's height is its Windows
// ascent plus its Windows descent, each rounded to whole pixels (13 pixels for the 8-point faces).
// fonts-wine's Tahoma says otherwise three times, each of which would put its lines 1 or 2 pixels
// closer: its OS/2 table asks for the typographic ascent instead (USE_TYPO_METRICS); its embedded
// bitmaps (which draw the small sizes) give their own, shorter line heights; and FreeType rounds
// the outlines' ascent up and descent down, so that Qt takes the line gap for a negative one. So
// the loaded copy of the face is mended: the flag is cleared, each bitmap size takes the Windows
// ascent and descent at its size, and the outlines' line metrics (hhea) are chosen so that
// FreeType's rounding gives the Windows figures at the sizes the windows draw.
void UseWindowsLineMetrics(QByteArray& face, bool outlines)
{
    auto u8 = [&](qint64 at) { return at >= 0 && at < face.size() ? int(uchar(face[at])) : -1; };
    auto u16 = [&](qint64 at) { return u8(at) < 0 || u8(at + 1) < 0 ? -1 : (u8(at) << 8) | u8(at + 1); };
    auto u32 = [&](qint64 at) { return u16(at) < 0 || u16(at + 2) < 0 ? qint64(-1) : (qint64(u16(at)) << 16) | u16(at + 2); };
    auto put16 = [&](qint64 at, int v) {
        face[at] = char((v >> 8) & 0xFF);
        face[at + 1] = char(v & 0xFF);
    };
    auto table = [&](const char* tag) {
        for (int t = 0; t < u16(4); ++t)
            if (face.mid(12 + 16 * t, 4) == tag) return u32(12 + 16 * t + 8);
        return qint64(-1);
    };
    const qint64 os2 = table("OS/2"), head = table("head"), hhea = table("hhea"), eblc = table("EBLC");
    if (os2 < 0 || u16(os2 + 76) < 0) return;
    const int fsSelection = u8(os2 + 63);
    face[os2 + 63] = char(fsSelection & ~0x80);
    const int winAscent = u16(os2 + 74), winDescent = u16(os2 + 76), unitsPerEm = head < 0 ? -1 : u16(head + 18);
    if (unitsPerEm <= 0) return;
    auto ascent = [&](int ppem) { return (winAscent * ppem + unitsPerEm / 2) / unitsPerEm; };
    auto descent = [&](int ppem) { return (winDescent * ppem + unitsPerEm / 2) / unitsPerEm; };

    if (outlines && hhea >= 0 && u16(hhea + 8) >= 0) {
        // FreeType keeps 1/64 pixel: stay clear of a rounding step by twice that.
        constexpr double kClear = 1.0 / 32;
        auto roundedUp = [&](const std::function<int(int)>& wanted) {
            return [wanted](int ppem) { return std::make_pair(wanted(ppem) - 1 + kClear, double(wanted(ppem))); };
        };
        int a = 0, d = 0, height = 0;
        const bool solved =
            SolveFontUnits(unitsPerEm, roundedUp(ascent), a) && SolveFontUnits(unitsPerEm, roundedUp(descent), d) &&
            SolveFontUnits(unitsPerEm,
                           [&](int ppem) {
                               const int lines = ascent(ppem) + descent(ppem);
                               return std::make_pair(lines - 0.5 + kClear, lines + 0.5 - kClear);
                           },
                           height);
        if (solved && a > 0 && d >= 0 && a <= 32767 && d <= 32767 && std::abs(height - a - d) <= 32767) {
            put16(hhea + 4, a);
            put16(hhea + 6, -d);
            put16(hhea + 8, height - a - d);
        }
    }

    if (eblc < 0) return;
    const qint64 sizes = u32(eblc + 4);
    for (qint64 i = 0; i < sizes && sizes < 256; ++i) {
        const qint64 record = eblc + 8 + 48 * i;   // a BitmapSize record; its ppemY is at 45
        const int ppem = u8(record + 45);
        if (ppem < 0) return;
        face[record + 16] = char(std::min(127, ascent(ppem)));
        face[record + 17] = char(-std::min(127, descent(ppem)));
    }
}

// The faces loaded into the application, loaded on first use; null without one. First use is when
// the first designed face is asked for (the first form): a plug-in's forms live in a host's
// application that never started this toolkit, and a process that shows no window (a test listing
// its cases) loads none.
LoadedFaces* Faces()
{
    FaceStore& store = Store();
    // Fonts can be added only once an application exists; until then, there is nothing to draw.
    if (store.loaded || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return store.loaded;
    auto* faces = new LoadedFaces(ApplicationTies());
    store.loaded = faces;
    const QDir folder(QString::fromStdString(store.folder));
    for (const FaceFile& file : kFaceFiles) {
        QFile face(folder.filePath(QLatin1String(file.name)));
        if (!face.open(QIODevice::ReadOnly)) continue;
        QByteArray data = face.readAll();
        UseWindowsLineMetrics(data, file.outlines);
        const int id = QFontDatabase::addApplicationFontFromData(data);
        if (id >= 0) faces->ids.push_back(id);
    }
    return faces;
}

} // namespace

void UseDesignedFaceFolder(const std::string& folder)
{
    FaceStore& store = Store();
    delete store.loaded.data();
    store.folder = folder;
}

QFont DesignedFont(const std::string& name, int height, bool bold)
{
    LoadedFaces* faces = Faces();
    int pixels = CharacterHeight(height == 0 ? -kDefaultHeight : height);
    if (SameName(name, "MS Sans Serif")) pixels = BitmapSansHeight(pixels);
    if (!faces) return MakeFont(name, pixels, bold);
    const auto key = std::make_tuple(QString::fromStdString(name).toLower().toStdString(), pixels, bold);
    auto found = faces->fonts.find(key);
    if (found == faces->fonts.end()) found = faces->fonts.emplace(key, MakeFont(name, pixels, bold)).first;
    return found->second;
}

void ApplyDesignedFont(QWidget* widget, const TFontSpec& spec)
{
    if (!widget) return;
    std::string name = spec.Name;
    int height = spec.Height == 0 ? 0 : CharacterHeight(spec.Height);
    InheritedFace(widget, name, height);
    widget->setProperty(kFaceProperty, QString::fromStdString(name));
    widget->setProperty(kHeightProperty, height);
    widget->setFont(DesignedFont(name, -height, spec.Bold));
}
