// The designed faces: a control designed in "MS Sans Serif", "Tahoma" or "Arial" draws in a face of
// the same metrics, so that the designed texts fit their controls; without those faces the
// machine's own face stands in, narrowed until the texts still fit. Real widgets, rendered under
// the offscreen platform.
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QRawFont>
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
    Window(const Window&) = delete;
};

// Ink columns [first, last] of `image` between rows y0 and y1 that differ from `background`.
std::pair<int, int> InkColumns(const QImage& image, QRect area, QRgb background)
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

TEST(GridProbe, Where)
{
    Window form;
    auto* g = new TStringGrid(&form, &form);
    g->ColCount = 3;
    g->RowCount = 5;
    g->FixedCols = 2;
    g->FixedRows = 1;
    g->DefaultRowHeight = 15;
    g->ColWidths[0] = 35;
    g->ColWidths[1] = 44;
    g->ColWidths[2] = 56;
    g->SetBounds(0, 0, 145, 200);
    g->Cells[1][1] = "PROG71";
    g->Cells[1][2] = "PROG7";
    form.Show();
    auto* t = static_cast<QTableWidget*>(g->Widget());
    const QImage image = t->viewport()->grab().toImage();
    const TRect cell = g->CellRect(1, 1);
    const QRgb bg = image.pixel(cell.Left + 1, cell.Top + 1);
    auto [a, b] = InkColumns(image, QRect(cell.Left, cell.Top, 60, 15), bg);
    printf("font %s px %d cell %d..%d ink %d..%d\n", QFontInfo(t->font()).family().toUtf8().data(),
           QFontInfo(t->font()).pixelSize(), cell.Left, cell.Right, a, b);
    image.save("/tmp/gridprobe.png");
}

} // namespace
