// The designed faces: a control designed in "MS Sans Serif", "Tahoma" or "Arial" draws in a face of
// the same metrics, so that the designed texts fit their controls; without those faces the
// machine's own face stands in, narrowed until the texts still fit. Real widgets, rendered under
// the offscreen platform, with the faces of fonts-wine (scripts/setup.sh installs it).
#include <cstring>

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/vcl/Fonts.h"
#include "platform/vcl/Vcl.h"

namespace {

struct Window : TForm {
    explicit Window(const std::string& face = "") : TForm(nullptr)
    {
        SetBounds(0, 0, 400, 300);
        if (!face.empty()) SetFont({face, -11, clDefault, false});
    }
};

QString FacePath(const char* file) { return QDir(DesignedFaceFolder).filePath(file); }

// The faces of the machine stand in while it lasts.
struct WithoutDesignedFaces {
    QTemporaryDir empty;
    WithoutDesignedFaces() { UseDesignedFaceFolder(empty.path().toStdString()); }
    ~WithoutDesignedFaces() { UseDesignedFaceFolder(DesignedFaceFolder); }
};

// The advance of `text` in the face of a font file at a pixel size, as the file itself gives it.
double FileAdvance(const QString& path, int pixels, const QString& text)
{
    const QRawFont raw(path, pixels);
    double sum = 0;
    for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text))) sum += a.x();
    return sum;
}

// The dark pixels of `text` drawn in `font`.
int InkPixels(const QFont& font, const QString& text)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 30, text);
    painter.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

TEST(DesignedFaceTest, ControlsDrawInTheFaceTheirFormOrTheyNameAtTheDesignedHeight)
{
    for (const char* file : {"ms_sans_serif.ttf", "tahoma.ttf", "tahomabd.ttf"})
        ASSERT_TRUE(QFile::exists(FacePath(file))) << "fonts-wine is not installed; scripts/setup.sh installs it";

    const struct {
        const char* form;     // "": the class library's default face
        TFontSpec label;      // Height 0: no font of its own
        const char* family;
        int pixels;           // the pixel size the face is drawn at
    } cases[] = {
        {"", {}, "MS Sans Serif", 13},   // the 8-point bitmap, 13 high
        {"Tahoma", {}, "Tahoma", 11},
        {"MS Sans Serif", {"", -11, clDefault, false}, "MS Sans Serif", 13},
        {"Tahoma", {"MS Sans Serif", -11, clDefault, false}, "MS Sans Serif", 13},
        {"MS Sans Serif", {"Tahoma", -11, clDefault, true}, "Tahoma", 11},
        {"Tahoma", {"", -11, 8656149, true}, "Tahoma", 11},
        // MS Sans Serif has no larger bitmap that Qt reaches: larger texts draw in Tahoma, at the
        // height of the bitmap Windows would draw (the next smaller size for one in between).
        {"MS Sans Serif", {"", -15, clDefault, false}, "Tahoma", 13},
        {"", {"", -16, clDefault, true}, "Tahoma", 16},
        {"", {"", -19, clBlue, false}, "Tahoma", 19},
        {"Tahoma", {"", -15, clDefault, false}, "Tahoma", 15},
    };
    const QString text = "PROG71 COMM Global Data";
    for (const auto& c : cases) {
        const std::string what = std::string(c.form) + " form, label " + c.label.Name + " " + std::to_string(c.label.Height);
        Window form(c.form);
        auto* label = new TLabel(&form, &form);
        if (c.label.Height != 0) label->SetFont(c.label);
        const QFont font = label->Widget()->font();
        const QFontInfo info(font);
        EXPECT_EQ(info.family().toStdString(), c.family) << what;
        EXPECT_EQ(info.pixelSize(), c.pixels) << what;
        const double advance = QFontMetricsF(font).horizontalAdvance(text);
        if (!c.label.Bold) {
            // Drawn with the file's own advances: the face is the file's, not a namesake's.
            const char* file = std::string(c.family) == "Tahoma" ? "tahoma.ttf" : "ms_sans_serif.ttf";
            EXPECT_DOUBLE_EQ(advance, FileAdvance(FacePath(file), c.pixels, text)) << what;
        } else {
            // About as wide as Tahoma Bold, never wider, and with heavier strokes than the regular face.
            const double designed = FileAdvance(FacePath("tahomabd.ttf"), c.pixels, text);
            EXPECT_LE(advance, designed + 1) << what;
            EXPECT_GE(advance, designed * 0.95) << what;
            QFont regular = font;
            regular.setBold(false);
            EXPECT_GT(InkPixels(font, text), InkPixels(regular, text) * 5 / 4) << what;
        }
    }
}

// Texts are drawn letter by letter, as the class library draws them: the faces' ligatures would
// show the mnemonic DTMR with a trademark sign, "..." as one ellipsis and "fi" as one glyph.
TEST(DesignedFaceTest, TextsAreDrawnLetterByLetter)
{
    for (const char* face : {"MS Sans Serif", "Tahoma", "Arial"}) {
        for (const char* text : {"DTMR", "Reading Data now......", "Configuration file"}) {
            QTextLayout layout(QString::fromLatin1(text), DesignedFont(face, -11, false));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            qsizetype glyphs = 0;
            for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes().size();
            EXPECT_EQ(glyphs, qsizetype(std::strlen(text))) << face << " \"" << text << "\"";
        }
    }
}

// Lines of text lie as far apart as in the class library: 13 pixels in the 8-point faces, so the
// installer's licence text and word-wrapped labels do not crowd together.
TEST(DesignedFaceTest, LinesLieAsFarApartAsDesigned)
{
    for (const char* face : {"MS Sans Serif", "Tahoma"}) {
        const QFont font = DesignedFont(face, -11, false);
        QTextLayout layout(QStringLiteral("It is strongly recommended that you exit all application programs"), font);
        layout.beginLayout();
        std::vector<double> tops;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(120);
            line.setPosition(QPointF(0, tops.empty() ? 0 : tops.back() + layout.lineAt(int(tops.size()) - 1).height()));
            tops.push_back(line.y());
        }
        layout.endLayout();
        ASSERT_GE(tops.size(), 2u) << face;
        EXPECT_EQ(tops[1] - tops[0], 13) << face;
        EXPECT_EQ(QFontMetrics(font).height(), 13) << face;
    }
}

// The first row of each run of rows of `image` that hold ink (anything unlike its bottom-right
// pixel): where each drawn line of text begins.
std::vector<int> InkLineTops(const QImage& image)
{
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    std::vector<int> tops;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixel(x, y) != background;
        if (ink && !inLine) tops.push_back(y);
        inLine = ink;
    }
    return tops;
}

// Word-wrapped lines of the 8-point Tahoma lie 13 pixels apart as drawn, regular and bold, in a
// label and in a memo (the installer's welcome text and licence). Loaded anew, the face gives Qt's
// first use of each size its line metrics from the outlines, rounded as FreeType rounds them.
TEST(DesignedFaceTest, WrappedTahomaLinesAreDrawnThirteenPixelsApart)
{
    UseDesignedFaceFolder(DesignedFaceFolder);
    // Every line starts and ends with the same letters, none of them reaching below the baseline,
    // so each drawn line begins at the same height within it.
    const std::string text = "Hold hold hold hold hold hold hold hold hold hold hold hold hold hold hold hold";
    for (bool bold : {false, true}) {
        Window form;
        auto* label = new TLabel(&form, &form);
        label->AutoSize = false;
        label->SetBounds(10, 10, 120, 120);
        SetLabelWordWrap(label, true);
        label->SetFont({"Tahoma", -11, clDefault, bold});
        label->Caption = text;
        auto* memo = new TMemo(&form, &form);
        memo->SetBounds(150, 10, 140, 120);
        memo->SetColor(clWhite);
        memo->SetFont({"Tahoma", -11, clDefault, bold});
        memo->Lines.SetText(text);
        form.Show();
        const QImage images[] = {label->Widget()->grab().toImage(),
                                 static_cast<QAbstractScrollArea*>(memo->Widget())->viewport()->grab().toImage()};
        for (const QImage& image : images) {
            const std::vector<int> tops = InkLineTops(image);
            ASSERT_GE(tops.size(), 3u) << "bold " << bold;
            for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i] - tops[i - 1], 13) << "bold " << bold << " line " << i;
        }
        form.Close();
    }
}

// Ink columns [first, last] of `image` within `area` that differ from the area's background.
std::pair<int, int> InkColumns(const QImage& image, const QRect& area, QRgb background)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A main-window grid with its NAME column `nameWidth` wide and `text` in it, rendered: where the
// text's ink lies, relative to the cell's left edge.
std::pair<int, int> NameInk(int nameWidth, const std::string& text)
{
    Window form;
    auto* grid = new TStringGrid(&form, &form);
    grid->ColCount = 3;
    grid->RowCount = 4;
    grid->FixedCols = 2;
    grid->FixedRows = 1;
    grid->DefaultRowHeight = 15;
    grid->ColWidths[0] = 35;
    grid->ColWidths[1] = nameWidth;
    grid->ColWidths[2] = 56;
    grid->SetBounds(0, 0, 35 + nameWidth + 56 + 8, 100);
    grid->Cells[1][1] = text;
    form.Show();
    const QImage image = static_cast<QTableWidget*>(grid->Widget())->viewport()->grab().toImage();
    const TRect cell = grid->CellRect(1, 1);
    // The cell without the grid line after it.
    const QRect area(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
    const auto [first, last] = InkColumns(image, area, image.pixel(area.topLeft()));
    return {first - cell.Left, last - cell.Left};
}

// The longest NAME texts of their columns (family F grid 24: 44 pixels; family C grid 7: 37) fit
// the text area of the cell (all of it but the 2 pixels before the text) whole, clear of the grid
// line, in the designed face and in the narrowed stand-in alike.
TEST(DesignedFaceTest, TheLongestNamesFitTheirGridColumns)
{
    const struct {
        int width;
        const char* text;
    } cases[] = {{44, "PROG71"}, {44, "PROG7"}, {37, "COMM"}};
    auto check = [&](const char* faces) {
        for (const auto& c : cases) {
            const auto whole = NameInk(200, c.text);
            const auto [first, last] = NameInk(c.width, c.text);
            EXPECT_GE(first, 2) << faces << " " << c.text;
            EXPECT_LT(last, c.width - 1) << faces << " " << c.text << ": touches the grid line";
            EXPECT_EQ(last - first, whole.second - whole.first) << faces << " " << c.text << ": cut";
        }
    };
    check("designed faces");
    WithoutDesignedFaces without;
    check("stand-in");
}

// Without the faces, whatever face the machine draws in their place takes no more room than the
// designed one, at every designed height, bold too; a face named that the table does not know is
// drawn as named.
TEST(DesignedFaceTest, WithoutTheFacesTheMachinesFaceIsNarrowedToTheDesignedWidth)
{
    const QString sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    double designed[5];
    const TFontSpec specs[] = {{"MS Sans Serif", -11, clDefault, false},
                               {"Tahoma", -11, clDefault, false},
                               {"Tahoma", -11, clDefault, true},
                               {"Arial", -16, clDefault, false},
                               {"Arial", -15, clDefault, true}};
    for (int i = 0; i < 5; ++i)
        designed[i] = QFontMetricsF(DesignedFont(specs[i].Name, specs[i].Height, specs[i].Bold)).horizontalAdvance(sample);

    WithoutDesignedFaces without;
    for (int i = 0; i < 5; ++i) {
        const QFont font = DesignedFont(specs[i].Name, specs[i].Height, specs[i].Bold);
        const std::string what = specs[i].Name + " " + std::to_string(specs[i].Height);
        if (specs[i].Name != "Arial") {   // Arial's faces are the machine's own
            EXPECT_NE(QFontInfo(font).family().toStdString(), specs[i].Name) << what;
        }
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(sample), designed[i] * 1.02) << what;
        EXPECT_EQ(QFontInfo(font).pixelSize(), -specs[i].Height) << what;
        EXPECT_EQ(QFontInfo(font).bold(), specs[i].Bold) << what;
    }
    // A form's narrowing stays with the form's face: a control of another face is not narrowed by it.
    Window form;
    auto* label = new TLabel(&form, &form);
    label->SetFont({"Courier", -11, clDefault, false});
    EXPECT_EQ(label->Widget()->font().stretch(), QFont::Unstretched);
}

} // namespace
