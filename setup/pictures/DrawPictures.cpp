// Draws the installer's own pictures at build time; the build compiles them into Setup:
//   SetupSide.png      148 x 396  the side picture of the wizard (kept when a package brings no
//                                 Background.bmp of its own)
//   SetupLogo.png       73 x 58   the logo in the title panel, transparent around the emblem
//   SetupLanguage.png   32 x 32   the picture of the language dialog
// Usage: setup-pictures <output folder>. Shapes only, no text, so no font is needed to build.
#include <cmath>
#include <cstdio>
#include <functional>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

namespace {

// One seven-segment digit in the box (x, y, w, h); segments a to g as bits 0 to 6.
void DrawDigit(QPainter& p, double x, double y, double w, double h, int digit, const QColor& on, const QColor& off)
{
    // Bit s of masks[digit] picks the on or off colour for segment s; digit indexes the table
    // directly, so it must be 0 to 9.
    static const int masks[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Segment thickness t is 22% of the width (w = 16 gives t = 3.52); each vertical segment is
    // half - t tall, so the upper and lower pairs leave room for the middle bar.
    const double t = w * 0.22, half = h / 2;
    const QRectF segments[7] = {
        {x + t / 2, y, w - t, t},                       // a
        {x + w - t, y + t / 2, t, half - t},            // b
        {x + w - t, y + half + t / 2, t, half - t},     // c
        {x + t / 2, y + h - t, w - t, t},               // d
        {x, y + half + t / 2, t, half - t},             // e
        {x, y + t / 2, t, half - t},                    // f
        {x + t / 2, y + half - t / 2, w - t, t},        // g
    };
    // Every segment is drawn, unlit ones in the off colour, so a dim full figure shows behind the
    // lit digit; only the brush changes, so the caller's pen stays in force.
    for (int s = 0; s < 7; ++s) {
        p.setBrush((masks[digit] >> s) & 1 ? on : off);
        p.drawRoundedRect(segments[s], t / 2, t / 2);
    }
}

// The front of a panel controller: bezel, a red process value, a green set value, four keys.
void DrawController(QPainter& p, const QRectF& r)
{
    // NoPen holds for every shape drawn below, the digits included, since DrawDigit only sets the
    // brush.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // Shadow: the bezel shape shifted 3 right and 4 down in translucent black, drawn first so the
    // bezel covers all of it but the lower right edge.
    p.drawRoundedRect(r.translated(3, 4), 8, 8);
    QLinearGradient bezel(r.topLeft(), r.bottomLeft());
    bezel.setColorAt(0, QColor(92, 98, 108));
    bezel.setColorAt(1, QColor(44, 48, 56));
    p.setBrush(bezel);
    p.drawRoundedRect(r, 8, 8);
    QRectF face = r.adjusted(7, 7, -7, -7);
    p.setBrush(QColor(18, 20, 24));
    p.drawRoundedRect(QRectF(face.left(), face.top(), face.width(), face.height() * 0.46), 3, 3);
    const QColor red(255, 64, 48), redOff(60, 22, 20), green(80, 230, 110), greenOff(20, 52, 28);
    const int pv[4] = {2, 5, 0, 8};
    // Digits stand dw + 2.5 apart with dw = width / 4.9: in the side picture the face is 108 - 14
    // = 94 wide, dw is about 19.2 and the fourth digit ends about 87 from the face's left.
    double dw = face.width() / 4.9, dh = face.height() * 0.34;
    for (int i = 0; i < 4; ++i)
        DrawDigit(p, face.left() + 6 + i * (dw + 2.5), face.top() + face.height() * 0.06, dw - 3, dh, pv[i], red, redOff);
    p.setBrush(red);
    // The dot sits 2.2 left of the fourth digit's start and 1.5 above the digits' bottom, which
    // puts it between the third and fourth digits.
    p.drawEllipse(QPointF(face.left() + 6 + 3 * (dw + 2.5) - 2.2, face.top() + face.height() * 0.06 + dh - 1.5), 1.6, 1.6);
    QRectF sv(face.left(), face.top() + face.height() * 0.52, face.width() * 0.62, face.height() * 0.26);
    p.setBrush(QColor(18, 20, 24));
    p.drawRoundedRect(sv, 3, 3);
    const int set[3] = {2, 6, 0};
    // With width / 3.6 the three digits stay inside the set-value display (58.3 wide in the side
    // picture, last digit ending near 54.6); the amber dot lies right of the display.
    double sw = sv.width() / 3.6;
    for (int i = 0; i < 3; ++i)
        DrawDigit(p, sv.left() + 5 + i * (sw + 2), sv.top() + 3, sw - 3, sv.height() - 6, set[i], green, greenOff);
    for (int k = 0; k < 4; ++k) {
        // The face width is split into quarters, each key inset 3 at both sides; a key's top is
        // 16% of the face height above the bottom and it is 14% tall, leaving a 2% strip below.
        QRectF key(face.left() + k * (face.width() / 4) + 3, face.bottom() - face.height() * 0.16, face.width() / 4 - 6,
                   face.height() * 0.14);
        QLinearGradient g(key.topLeft(), key.bottomLeft());
        g.setColorAt(0, QColor(210, 214, 220));
        g.setColorAt(1, QColor(150, 156, 166));
        p.setBrush(g);
        p.drawRoundedRect(key, 3, 3);
    }
    p.setBrush(QColor(255, 190, 60));
    p.drawEllipse(QPointF(face.right() - 10, sv.center().y()), 3.5, 3.5);
}

// A ramp and soak profile on a faint grid: the kind of program the controllers run.
void DrawProfile(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    for (int i = 0; i <= 6; ++i) p.drawLine(QPointF(r.left() + i * r.width() / 6, r.top()), QPointF(r.left() + i * r.width() / 6, r.bottom()));
    for (int i = 0; i <= 4; ++i) p.drawLine(QPointF(r.left(), r.top() + i * r.height() / 4), QPointF(r.right(), r.top() + i * r.height() / 4));
    // Coordinates are fractions of r with y counted from the top, so 0.92 is near the bottom: the
    // line starts low, rises, holds, rises higher, holds, then falls.
    const double pts[][2] = {{0, 0.92}, {0.2, 0.35}, {0.42, 0.35}, {0.55, 0.12}, {0.78, 0.12}, {1, 0.8}};
    QPainterPath path;
    for (size_t i = 0; i < std::size(pts); ++i) {
        QPointF q(r.left() + pts[i][0] * r.width(), r.top() + pts[i][1] * r.height());
        if (i == 0) path.moveTo(q);
        else path.lineTo(q);
    }
    // The fill copies the line and closes it along both bottom corners, so the shading under the
    // line fades from alpha 120 at the top of r to nothing at its bottom.
    QPainterPath fill = path;
    fill.lineTo(r.bottomRight());
    fill.lineTo(r.bottomLeft());
    fill.closeSubpath();
    QLinearGradient under(r.topLeft(), r.bottomLeft());
    under.setColorAt(0, QColor(255, 170, 80, 120));
    under.setColorAt(1, QColor(255, 170, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(under);
    p.drawPath(fill);
    p.setPen(QPen(QColor(255, 236, 200), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Dots mark only the inner corners: i runs from 1 to size - 2, skipping both ends of the line.
    for (size_t i = 1; i + 1 < std::size(pts); ++i)
        p.drawEllipse(QPointF(r.left() + pts[i][0] * r.width(), r.top() + pts[i][1] * r.height()), 3, 3);
}

// An open box with an arrow going into it: the installation.
void DrawBox(QPainter& p, const QPointF& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The shadow's centre is 38 below c, just under the front face, which ends 36 below.
    p.drawEllipse(QPointF(c.x(), c.y() + 38), 44, 8);
    QPolygonF front{{c.x() - 36, c.y()}, {c.x() + 36, c.y()}, {c.x() + 36, c.y() + 36}, {c.x() - 36, c.y() + 36}};
    QPolygonF back{{c.x() - 36, c.y()}, {c.x() - 24, c.y() - 14}, {c.x() + 24, c.y() - 14}, {c.x() + 36, c.y()}};
    p.setBrush(QColor(150, 98, 50));
    // The back is drawn before the front so that the front face covers the back's lower edge.
    p.drawPolygon(back);
    QLinearGradient g(QPointF(c.x(), c.y()), QPointF(c.x(), c.y() + 36));
    g.setColorAt(0, QColor(232, 176, 104));
    g.setColorAt(1, QColor(196, 136, 70));
    p.setBrush(g);
    p.drawPolygon(front);
    p.setBrush(QColor(250, 206, 140));
    p.drawPolygon(QPolygonF{{c.x() - 36, c.y()}, {c.x() - 50, c.y() - 12}, {c.x() - 30, c.y() - 12}, {c.x() - 24, c.y() - 14}});
    p.drawPolygon(QPolygonF{{c.x() + 36, c.y()}, {c.x() + 50, c.y() - 12}, {c.x() + 30, c.y() - 12}, {c.x() + 24, c.y() - 14}});
    QPainterPath arrow;
    // The arrow's tip at c.y() - 8 stops above the box's opening at c.y(); unlike the box, it gets
    // a dark outline from the pen set below.
    arrow.moveTo(c.x() - 8, c.y() - 58);
    arrow.lineTo(c.x() + 8, c.y() - 58);
    arrow.lineTo(c.x() + 8, c.y() - 30);
    arrow.lineTo(c.x() + 18, c.y() - 30);
    arrow.lineTo(c.x(), c.y() - 8);
    arrow.lineTo(c.x() - 18, c.y() - 30);
    arrow.lineTo(c.x() - 8, c.y() - 30);
    arrow.closeSubpath();
    QLinearGradient ag(QPointF(c.x(), c.y() - 58), QPointF(c.x(), c.y() - 8));
    ag.setColorAt(0, QColor(120, 230, 120));
    ag.setColorAt(1, QColor(30, 160, 60));
    p.setBrush(ag);
    p.setPen(QPen(QColor(20, 110, 40), 1.2));
    p.drawPath(arrow);
}

// A picture of the given size on a background, drawn antialiased.
QImage Picture(int width, int height, const QColor& background, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The fill comes before any drawing, so the background shows wherever draw leaves pixels
    // alone; Qt::transparent keeps the logo and globe clear around their shapes.
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

void DrawSidePicture(QPainter& p)
{
    // The card sits 2 in from each edge of the 148 x 396 picture; the background colour shows in
    // that margin and outside the rounded corners.
    QRectF card(2, 2, 144, 392);
    QLinearGradient sky(card.topLeft(), card.bottomLeft());
    sky.setColorAt(0, QColor(16, 58, 150));
    sky.setColorAt(0.55, QColor(44, 120, 214));
    sky.setColorAt(1, QColor(150, 210, 246));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(card, 12, 12);
    // Soft light from the upper left.
    QRadialGradient glow(QPointF(30, 40), 140);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    // A second fill of the same card over the sky, lightening it most at (30, 40) and not at all
    // 140 away from there.
    p.drawRoundedRect(card, 12, 12);
    DrawController(p, QRectF(20, 30, 108, 96));
    DrawProfile(p, QRectF(16, 156, 116, 84));
    // A wave between the profile and the box.
    QPainterPath wave;
    wave.moveTo(2, 276);
    // The wave runs the card's full width, x 2 to 146, and its area is closed down along the
    // card's bottom at y 394.
    wave.cubicTo(50, 256, 96, 300, 146, 270);
    wave.lineTo(146, 394);
    wave.lineTo(2, 394);
    wave.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawPath(wave);
    DrawBox(p, QPointF(74, 340));
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 1.5 pen width, so the whole outline lies inside the card.
    p.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

// A gauge: a white disc with a coloured scale from blue to red and a needle.
void DrawLogo(QPainter& p)
{
    // x 36.5 centres the disc in the 73-wide picture; with radius 25 and the shadow 2 lower, the
    // lowest point is 57, inside the 58 height.
    QPointF c(36.5, 30);
    double r = 25;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 40, 70));
    p.drawEllipse(c + QPointF(1.5, 2), r, r);
    QRadialGradient face(c - QPointF(8, 8), r * 1.6);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(214, 226, 244));
    p.setBrush(face);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.drawEllipse(c, r, r);
    const int steps = 9;
    for (int i = 0; i < steps; ++i) {
        // Nine arcs share 240 degrees, 26.67 each, drawn clockwise (negative span) with 3 degrees
        // left as a gap: i = 0 starts at 210, i = 8 near -3.3. Qt takes angles in sixteenths of a
        // degree, hence the * 16.
        double a0 = 210 - i * 240.0 / steps, span = -240.0 / steps + 3;
        // Hue falls from 0.62 at i = 0 to 0 at i = 8, so the scale runs from blue to red.
        QColor col = QColor::fromHsvF((0.62 - 0.62 * i / (steps - 1)), 0.85, 0.95);
        p.setPen(QPen(col, 5, Qt::SolidLine, Qt::FlatCap));
        // The arcs lie on a circle of radius r - 6 = 19, so the 5-wide stroke covers 16.5 to 21.5
        // from the centre, inside the disc.
        QRectF arc(c.x() - r + 6, c.y() - r + 6, 2 * (r - 6), 2 * (r - 6));
        p.drawArc(arc, static_cast<int>(a0 * 16), static_cast<int>(span * 16));
    }
    // The needle points 72% of the way along the scale: 210 - 172.8 = 37.2 degrees, in radians for
    // cos and sin.
    double needle = (210 - 240 * 0.72) * M_PI / 180;
    // The sine is subtracted because y grows downward in the image; the needle is r - 9 = 16 long,
    // ending short of the scale.
    QPointF tip(c.x() + std::cos(needle) * (r - 9), c.y() - std::sin(needle) * (r - 9));
    p.setPen(QPen(QColor(30, 40, 70), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 40, 70));
    p.drawEllipse(c, 3.5, 3.5);
    p.setBrush(QColor(255, 64, 48));
    p.drawRoundedRect(QRectF(c.x() - 9, c.y() + 9, 18, 7), 2, 2);
}

// A globe.
void DrawLanguagePicture(QPainter& p)
{
    // Radius 14 about (16, 16) leaves a 2-pixel margin in the 32 x 32 picture.
    QPointF c(16, 16);
    QRadialGradient sea(QPointF(11, 10), 22);
    sea.setColorAt(0, QColor(120, 196, 255));
    sea.setColorAt(1, QColor(20, 84, 190));
    p.setPen(QPen(QColor(14, 60, 140), 1));
    p.setBrush(sea);
    p.drawEllipse(c, 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 6, 14);
    p.drawLine(QPointF(16, 2), QPointF(16, 30));
    p.drawLine(QPointF(2, 16), QPointF(30, 16));
    // The upper arc uses the lower part of its box (200 to 340 degrees) and the lower arc the
    // upper part of its own (20 to 160), so both bow toward the equator line.
    p.drawArc(QRectF(4, 2, 24, 12), 200 * 16, 140 * 16);
    p.drawArc(QRectF(4, 18, 24, 12), 20 * 16, 140 * 16);
}

bool Save(const QImage& image, const QString& folder, const char* name)
{
    QString path = folder + "/" + name;
    // On failure the full path goes to stderr and false is returned, which the caller turns into
    // exit code 1.
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "setup-pictures: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for a wrong argument count, 1 when a picture cannot be written, 0 when all three
    // are saved.
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup-pictures <output folder>\n");
        return 2;
    }
    QString folder = QString::fromLocal8Bit(argv[1]);
    // The side picture's background, seen in its 2-pixel margin and outside the card's rounded
    // corners.
    const QColor sidePanel(155, 208, 240);
    // && stops at the first failed save: the pictures after it are neither drawn nor written.
    bool ok = Save(Picture(148, 396, sidePanel, DrawSidePicture), folder, "SetupSide.png") &&
              Save(Picture(73, 58, Qt::transparent, DrawLogo), folder, "SetupLogo.png") &&
              Save(Picture(32, 32, Qt::transparent, DrawLanguagePicture), folder, "SetupLanguage.png");
    return ok ? 0 : 1;
}
