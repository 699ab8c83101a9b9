// Draws every picture of the client: the launcher skin and its button skins, the game window's
// title-bar pieces, and the application and tray icons. The results are committed under
// resources/pictures/, so an ordinary build never runs this; rebuild them with the
// velmora_pictures target after changing a drawing here.
//
// Usage: velmora_draw_pictures <output directory>
//
// Everything is drawn from code with fixed inputs (a hash instead of a random generator, no
// timestamps), so two runs on the same machine write the same bytes.

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QString>

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The launcher window is 1134 x 691; its picture is 1115 x 691 and gets stretched to fit, so the
// skin is designed in window coordinates and squeezed while drawing.
constexpr int kWindowWidth = 1134;
constexpr int kWindowHeight = 691;
// Painters that work in window coordinates scale x by 1115/1134, about 0.983, and leave y alone.
// Circles are therefore stored slightly narrow and become round again when the picture is
// stretched to the window.
constexpr int kBackgroundWidth = 1115;
constexpr int kBackgroundHeight = 691;

// Qt silently substitutes another family when one of these is not installed. Text is turned into
// shapes from whatever font is found, so letter forms and widths in the pictures depend on the
// machine that draws them.
const char* const kSerif = "Noto Serif CJK SC";
const char* const kSans = "Noto Sans CJK SC";

// ---------------------------------------------------------------------------------------------
// Small helpers

quint32 hash3(quint32 x, quint32 y, quint32 seed)
{
    // Multiplication binds tighter than ^, so three products are mixed together. Unsigned
    // arithmetic wraps by definition, which keeps the result the same from run to run, also for
    // negative coordinates that were converted to quint32.
    quint32 h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Keeps the low 24 bits of the hash and divides by their largest value, so both 0 and 1 can be
// returned. Callers subtract 0.5 where they want a variation that is even around zero.
double unitHash(int x, int y, quint32 seed)
{
    return (hash3(quint32(x), quint32(y), seed) & 0xffffff) / double(0xffffff);
}

// Smooth value noise in [0, 1].
double valueNoise(double x, double y, quint32 seed)
{
    // Floor, not a plain cast, finds the lattice cell: -0.25 belongs to cell -1 with fraction
    // 0.75. A cast would give cell 0 and fraction -0.25, and the pattern would break at zero.
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    // Eases the fraction so its slope is zero at both ends of a cell, 0.25 becoming about 0.156
    // and 0.5 staying 0.5. With plain fractions the cell borders would show as creases.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double a = unitHash(x0, y0, seed);
    const double b = unitHash(x0 + 1, y0, seed);
    const double c = unitHash(x0, y0 + 1, seed);
    const double d = unitHash(x0 + 1, y0 + 1, seed);
    // Blends along x on the upper and the lower edge of the cell, then between those two along y.
    // As a weighted mean of four values in [0, 1], the result stays in that range.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double fractalNoise(double x, double y, quint32 seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    // Each octave has its own seed, so the layers do not repeat each other's values. The step of
    // 2.03 instead of 2 also keeps their lattices from lining up away from the origin.
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * valueNoise(x, y, seed + quint32(octave) * 101);
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    // The five amplitudes run from 0.5 down to 0.03125 and add up to 0.96875. Dividing by that
    // total brings the noise back to the full range of [0, 1].
    return sum / total;
}

QFont makeFont(const char* family, double pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(family));
    // Qt takes whole pixel sizes and refuses zero or less, hence the rounding and the lower limit
    // of 1. A painter's scale still enlarges the text afterwards.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Alpha is blended along with the colours. The factor is not clamped, so callers must keep t
    // between 0 and 1, as titleRow and drawTitleStrip do with their row ranges.
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A burnished-gold brush for frames: bands of light and shadow along a diagonal.
QBrush goldBrush(QPointF from, QPointF to)
{
    // The two points set the width of one run of bands, not the extent of the shape. With
    // ReflectSpread the run is mirrored again and again beyond them, so a long frame shows
    // repeated glints from a short vector.
    QLinearGradient g(from, to);
    g.setSpread(QGradient::ReflectSpread);
    g.setColorAt(0.0, QColor(0xfb, 0xe7, 0xa1));
    g.setColorAt(0.35, QColor(0xd9, 0xa9, 0x4e));
    g.setColorAt(0.7, QColor(0x8e, 0x5e, 0x1e));
    g.setColorAt(1.0, QColor(0xc9, 0x95, 0x3c));
    return QBrush(g);
}

QBrush goldTextBrush(double top, double bottom, bool bright = false)
{
    // Just the heights matter here, and beyond them the end colours continue. Callers therefore
    // pass the top and bottom of the lettering or glyph; a range that misses it would leave the
    // shape in nearly one colour.
    QLinearGradient g(0, top, 0, bottom);
    if (bright) {
        g.setColorAt(0.0, QColor(0xff, 0xfb, 0xe6));
        g.setColorAt(0.5, QColor(0xff, 0xe2, 0x8a));
        g.setColorAt(1.0, QColor(0xf0, 0xb8, 0x50));
    } else {
        g.setColorAt(0.0, QColor(0xff, 0xf1, 0xbe));
        g.setColorAt(0.45, QColor(0xf0, 0xc8, 0x6a));
        // The close stops at 0.45 and 0.55 make a sharp fall from light to dark across the middle,
        // which reads as polished metal. The bright variant has a soft passage instead.
        g.setColorAt(0.55, QColor(0xc8, 0x8c, 0x30));
        g.setColorAt(1.0, QColor(0xf3, 0xcf, 0x78));
    }
    return QBrush(g);
}

// Box blur (three passes approximate a Gaussian) of a premultiplied ARGB image.
void blur(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> sums(4);
    // One buffer serves rows and columns, so it takes the longer side. The averages are read from
    // this copy because the image is overwritten in place; reading the image itself would mix in
    // pixels that are already blurred.
    std::vector<QRgb> line(std::max(w, h));
    // Each pass moves colour at most radius pixels, so three passes reach up to three times the
    // radius. drawGlow leaves that much room around its shape.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::copy(row, row + w, line.begin());
            for (int x = 0; x < w; ++x) {
                int a = 0, r = 0, g = 0, b = 0, n = 0;
                for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k, ++n) {
                    a += qAlpha(line[k]);
                    r += qRed(line[k]);
                    g += qGreen(line[k]);
                    b += qBlue(line[k]);
                }
                // Replaces the counted samples by the full window width, so places beyond the edge
                // count as transparent. With radius 4, an opaque pixel in column 0 sums 5 samples
                // and divides by 9, giving alpha 141: borders fade out instead of staying solid.
                n = 2 * radius + 1;
                // Averaging is right here because the colours are premultiplied: transparent
                // pixels add no colour, and no channel can end up above its alpha. Plain ARGB
                // values would bring dark or tinted fringes.
                row[x] = qRgba(r / n, g / n, b / n, a / n);
            }
        }
        // The columns are averaged from the rows just blurred. Doing the two directions one after
        // the other gives the same square window as a two-dimensional sum, for far fewer reads.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[y] = reinterpret_cast<QRgb*>(image.scanLine(y))[x];
            for (int y = 0; y < h; ++y) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k) {
                    a += qAlpha(line[k]);
                    r += qRed(line[k]);
                    g += qGreen(line[k]);
                    b += qBlue(line[k]);
                }
                const int n = 2 * radius + 1;
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(r / n, g / n, b / n, a / n);
            }
        }
    }
}

// Draws a soft glow of the given shape under whatever is painted next.
// Screen pixels per picture pixel: 2 for the pictures drawn for scaled screens.
int g_pixelScale = 1;

// Radius and spread are given at the size of the 1x picture and multiplied by g_pixelScale here.
// That global has to agree with the scale of the painter passed in, or the glow comes out too
// small or too large for its shape.
void drawGlow(QPainter& p, const QPainterPath& shape, const QColor& color, int radius, double spread)
{
    radius *= g_pixelScale;
    spread *= g_pixelScale;
    const QTransform t = p.worldTransform();
    // The box is measured in device pixels after the painter's transform, then widened by the
    // reach of the blur plus the spread. Radius 6 and spread 6 add 24 pixels on each side at scale
    // 1 and 48 at scale 2; less would cut the glow off in a straight line.
    const QRectF area = t.map(shape).boundingRect().adjusted(-3 * radius - spread, -3 * radius - spread,
                                                             3 * radius + spread, 3 * radius + spread);
    const QRect box = area.toAlignedRect();
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        // The order matters: with the second transform combined in front, a point first goes
        // through the painter's transform and then moves by the box corner in device pixels. The
        // other way round the corner offset would itself be scaled.
        lp.translate(-box.topLeft());
        lp.setTransform(t, true);
        // The pen is scaled again by the transform, so the spread goes back to picture units
        // first. Half of it lies outside the shape. A spread of 0 gives Qt's cosmetic pen, which
        // still draws a line one device pixel wide.
        lp.setPen(QPen(color, spread / g_pixelScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        lp.setBrush(color);
        lp.drawPath(shape);
    }
    blur(layer, radius);
    p.save();
    // The layer already holds device pixels, so it is drawn without any transform; otherwise it
    // would be scaled twice. A clip set by the caller still applies, which keeps the moon's glow
    // inside the banner.
    p.resetTransform();
    p.drawImage(box.topLeft(), layer);
    p.restore();
}

// Text as a path, centred horizontally on cx with its baseline at y, optionally letter-spaced.
QPainterPath textPath(const QString& text, const QFont& font, double cx, double baseline, double spacing = 0)
{
    QPainterPath path;
    // Characters are measured and placed one by one, so the font's kerning and ligatures play no
    // part. Each must be a single UTF-16 unit, as in the texts used here; a surrogate pair would
    // be split into two halves.
    QFontMetricsF metrics(font);
    double width = 0;
    for (int i = 0; i < text.size(); ++i)
        width += metrics.horizontalAdvance(text.at(i)) + (i + 1 < text.size() ? spacing : 0);
    // Spacing counts between characters but not after the last, so the text is centred by what is
    // seen. Four characters 40 wide with spacing 8 take 184, and around cx 196 they start at 104.
    double x = cx - width / 2;
    for (int i = 0; i < text.size(); ++i) {
        path.addText(x, baseline, font, QString(text.at(i)));
        x += metrics.horizontalAdvance(text.at(i)) + spacing;
    }
    return path;
}

void fillEngravedText(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline,
                      double outlineWidth)
{
    // The outline goes down first and the fill covers its inner half, so a width of 4 shows as 2
    // around the letters. The dark copy, 1.2 lower, lies between them and peeks out under each
    // stroke as the engraved edge.
    p.save();
    p.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.translate(0, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x0a, 0x02, 200));
    p.drawPath(path);
    p.translate(0, -1.2);
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

QPainterPath diamond(QPointF c, double rx, double ry)
{
    QPainterPath path;
    // rx and ry are distances from the centre to the tips, so the whole diamond is twice as wide
    // and high.
    path.moveTo(c.x(), c.y() - ry);
    path.lineTo(c.x() + rx, c.y());
    path.lineTo(c.x(), c.y() + ry);
    path.lineTo(c.x() - rx, c.y());
    path.closeSubpath();
    return path;
}

// A cut ruby in a gold setting.
void drawGem(QPainter& p, QPointF c, double r, QColor tone = QColor(0xd0, 0x20, 0x18))
{
    p.save();
    p.setPen(QPen(QColor(0x2a, 0x14, 0x04), 1.2));
    // The gold diamond is drawn whole and the stone covers its middle. For r = 7 the gold tips lie
    // 8.75 from the centre and those of the stone 5.6, so what is left shows as the setting.
    p.setBrush(goldBrush(c - QPointF(r, r), c + QPointF(r, r)));
    p.drawPath(diamond(c, r * 1.25, r * 1.25));
    // The gradient's centre sits up and to the left of the stone, on the side of the white
    // highlight drawn last. The factors are percentages: the tone is made 1.9 times brighter there
    // and 3.3 times darker at the rim.
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.1);
    g.setColorAt(0.0, tone.lighter(190));
    g.setColorAt(0.35, tone);
    g.setColorAt(1.0, tone.darker(330));
    p.setPen(QPen(QColor(0x30, 0x08, 0x04), 0.8));
    p.setBrush(g);
    p.drawPath(diamond(c, r * 0.8, r * 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(c - QPointF(r * 0.25, r * 0.3), r * 0.16, r * 0.12);
    p.restore();
}

// A gold filigree curl in the corner at origin, pointing into the quadrant (sx, sy).
void drawFiligree(QPainter& p, QPointF origin, double sx, double sy, double scale)
{
    p.save();
    p.translate(origin);
    // The curl is designed to run right and down from the origin. A factor of -1 for sx or sy
    // mirrors it, so one set of points serves every corner.
    p.scale(sx * scale, sy * scale);
    // The shape is symmetric about the diagonal: each curve on the upper arm has a partner on the
    // left arm with x and y exchanged. A change to one arm needs the same change to the other.
    QPainterPath curl;
    curl.moveTo(0, 60);
    curl.cubicTo(0, 20, 20, 0, 60, 0);
    curl.moveTo(8, 70);
    curl.cubicTo(8, 30, 28, 8, 70, 8);
    curl.moveTo(60, 0);
    curl.cubicTo(80, 0, 92, 10, 90, 22);
    curl.cubicTo(88, 32, 74, 32, 72, 24);
    curl.cubicTo(70, 18, 78, 14, 82, 19);
    curl.moveTo(0, 60);
    curl.cubicTo(0, 80, 10, 92, 22, 90);
    curl.cubicTo(32, 88, 32, 74, 24, 72);
    curl.cubicTo(18, 70, 14, 78, 19, 82);
    curl.moveTo(18, 18);
    curl.cubicTo(30, 30, 40, 34, 54, 30);
    curl.moveTo(18, 18);
    curl.cubicTo(30, 30, 34, 40, 30, 54);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x12, 0x08, 0x02, 220), 4.6 / scale, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(curl);
    p.setPen(QPen(goldBrush(QPointF(0, 0), QPointF(30, 30)), 2.2 / scale, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(curl);
    p.setPen(Qt::NoPen);
    p.setBrush(goldBrush(QPointF(10, 10), QPointF(26, 26)));
    p.drawEllipse(QPointF(18, 18), 5, 5);
    p.restore();
}

// A raised rectangular gold frame of the given thickness around `inner`.
void drawGoldFrame(QPainter& p, const QRectF& inner, double thickness, double radius)
{
    p.save();
    // The frame grows outwards, so callers pass the rectangle of the content, and the radius
    // rounds the outer corners.
    const QRectF outer = inner.adjusted(-thickness, -thickness, thickness, thickness);
    QPainterPath ring;
    ring.addRoundedRect(outer, radius, radius);
    QPainterPath hole;
    hole.addRect(inner);
    // Drop shadow outside the frame.
    QPainterPath shadow;
    shadow.addRoundedRect(outer.adjusted(-4, -3, 4, 6), radius + 4, radius + 4);
    // The hole is cut out before blurring, so no shadow is painted over the middle of the content
    // and just the soft inner edge strays into it.
    drawGlow(p, shadow.subtracted(hole), QColor(0, 0, 0, 170), 4, 0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x09, 0x03));
    p.drawPath(ring.subtracted(hole));
    QPainterPath band;
    band.addRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
    QPainterPath bandHole;
    // The band runs from 1.5 to 6.5 inside the outer edge whatever the thickness, so the gold is 5
    // wide in every frame. At thickness 14 that leaves 7.5 of dark border before the content; at
    // thickness 5 the band reaches 1.5 into it.
    bandHole.addRoundedRect(inner.adjusted(-thickness + 6.5, -thickness + 6.5, thickness - 6.5, thickness - 6.5), 2, 2);
    p.setBrush(goldBrush(outer.topLeft(), outer.topLeft() + QPointF(70, 90)));
    p.drawPath(band.subtracted(bandHole));
    // Bevel: light on the upper left, shade on the lower right.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 248, 210, 150), 1));
    p.drawLine(outer.topLeft() + QPointF(3, 2), outer.topRight() + QPointF(-3, 2));
    p.drawLine(outer.topLeft() + QPointF(2, 3), outer.bottomLeft() + QPointF(2, -3));
    p.setPen(QPen(QColor(40, 20, 4, 160), 1));
    p.drawLine(outer.bottomLeft() + QPointF(3, -2), outer.bottomRight() + QPointF(-3, -2));
    p.drawLine(outer.topRight() + QPointF(-2, 3), outer.bottomRight() + QPointF(-2, -3));
    // Groove and fine inner line.
    const QRectF groove = inner.adjusted(-thickness + 6.5, -thickness + 6.5, thickness - 6.5, thickness - 6.5);
    p.setPen(QPen(QColor(0x1a, 0x0c, 0x04), 2));
    p.drawRect(groove.adjusted(1, 1, -1, -1));
    if (thickness >= 10) {
        p.setPen(QPen(QColor(0xb8, 0x8a, 0x42), 1));
        p.drawRect(inner.adjusted(-2.5, -2.5, 2.5, 2.5));
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Palette reduction for the launcher background: median cut over the opaque pixels to 255
// colours, one more palette entry for "transparent", error diffusion for smooth gradients.

struct Box {
    // Indices into the colour histogram of toPalette. Each occupied bin belongs to exactly one
    // box, and splitting a box divides its bins between two new ones.
    std::vector<int> bins;
    // Weighted sum of squared distances from the box's mean, so it grows with the number of pixels
    // as well as with their spread. Zero marks a box that is not to be split.
    double error = 0;
    // The channel with the largest weighted spread, along which the box is cut: 0 red, 1 green, 2
    // blue.
    int axis = 0;
};

// Builds the palette from the source pixels under the mask, then maps each pixel to its nearest
// entry. Both images must have the same size, and at least one mask pixel must be opaque, since
// the means divide by pixel counts. Nothing but the alpha of the mask is used.
QImage toPalette(const QImage& source, const QImage& mask)
{
    const int w = source.width();
    const int h = source.height();
    constexpr int kBits = 5;
    constexpr int kLevels = 1 << kBits;
    // One entry for each of the 32768 cells of 8 x 8 x 8 colour values. The cells just group
    // similar pixels; their sums keep the true values, so the means are not rounded to steps of 8.
    std::vector<double> count(kLevels * kLevels * kLevels), sumR(count.size()), sumG(count.size()), sumB(count.size());
    // Drops the low 3 bits of each channel and packs the remaining 5-bit values. Colour (200, 100,
    // 50) gives 25, 12 and 6, and so bin 25 * 1024 + 12 * 32 + 6 = 25990.
    auto binOf = [](int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The smooth edge of the mask is cut at half coverage, since the palette has no
            // half-transparent entry. The mapping below uses the same limit; if the two differed,
            // some visible colours would have had no say in the palette.
            if (qAlpha(mask.pixel(x, y)) < 128)
                continue;
            const QRgb c = source.pixel(x, y);
            const int bin = binOf(qRed(c), qGreen(c), qBlue(c));
            count[bin] += 1;
            sumR[bin] += qRed(c);
            sumG[bin] += qGreen(c);
            sumB[bin] += qBlue(c);
        }
    }
    auto measure = [&](Box& box) {
        double n = 0, m[3] = {0, 0, 0}, s[3] = {0, 0, 0};
        for (int bin : box.bins) {
            const double c[3] = {sumR[bin] / count[bin], sumG[bin] / count[bin], sumB[bin] / count[bin]};
            n += count[bin];
            for (int k = 0; k < 3; ++k) {
                m[k] += c[k] * count[bin];
                s[k] += c[k] * c[k] * count[bin];
            }
        }
        box.error = 0;
        double best = -1;
        for (int k = 0; k < 3; ++k) {
            // The sum of squares minus the squared sum over n gives the total squared deviation in
            // one pass. It is not divided by n, so a large area of slightly varied colour can earn
            // more palette entries than a tiny vivid one.
            const double variance = s[k] - m[k] * m[k] / n;
            // Weight green the way the eye does, so gold highlights get their share of colours.
            const double weighted = variance * (k == 1 ? 1.2 : k == 0 ? 1.0 : 0.8);
            box.error += weighted;
            if (weighted > best) {
                best = weighted;
                box.axis = k;
            }
        }
        // A box with a single bin cannot be cut, so its error is set to zero and the loop below
        // will not choose it while another still has spread.
        if (box.bins.size() < 2)
            box.error = 0;
    };
    std::vector<Box> boxes(1);
    for (int bin = 0; bin < int(count.size()); ++bin)
        if (count[bin] > 0)
            boxes[0].bins.push_back(bin);
    measure(boxes[0]);
    // Each round takes one box out and puts two back, so the count grows by one up to 255. With
    // the transparent entry that fills the 256 colours an 8-bit index can address.
    while (boxes.size() < 255) {
        auto worst =
            std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.error < b.error; });
        // No box can be split any further, which happens when the picture has fewer than 255
        // occupied bins. The palette is then shorter.
        if (worst->error <= 0)
            break;
        // The box is moved out before erase, because erasing shifts the later boxes into its place
        // and worst would no longer refer to it.
        Box box = std::move(*worst);
        boxes.erase(worst);
        const int axis = box.axis;
        auto channel = [&](int bin) {
            return axis == 0 ? sumR[bin] / count[bin] : axis == 1 ? sumG[bin] / count[bin] : sumB[bin] / count[bin];
        };
        std::sort(box.bins.begin(), box.bins.end(), [&](int a, int b) {
            const double ca = channel(a), cb = channel(b);
            // Bins with equal means are ordered by their index. std::sort may leave equal elements
            // in any order, which could change the cut and with it the bytes of the picture.
            return ca != cb ? ca < cb : a < b;
        });
        double total = 0;
        for (int bin : box.bins)
            total += count[bin];
        double running = 0;
        size_t cut = 1;
        // Looks for the bin at which half of the pixels are reached, and stops one short of the
        // last so that neither side is empty. Counts 10, 1, 1 are cut after the first; counts 1,
        // 1, 10 after the second, with the large bin alone on the right.
        for (size_t i = 0; i + 1 < box.bins.size(); ++i) {
            running += count[box.bins[i]];
            cut = i + 1;
            if (running >= total / 2)
                break;
        }
        Box low, high;
        low.bins.assign(box.bins.begin(), box.bins.begin() + long(cut));
        high.bins.assign(box.bins.begin() + long(cut), box.bins.end());
        measure(low);
        measure(high);
        boxes.push_back(std::move(low));
        boxes.push_back(std::move(high));
    }
    std::vector<std::array<int, 3>> palette;
    for (const Box& box : boxes) {
        double n = 0, r = 0, g = 0, b = 0;
        for (int bin : box.bins) {
            n += count[bin];
            r += sumR[bin];
            g += sumG[bin];
            b += sumB[bin];
        }
        // Each entry is the mean of the original pixels in its box, rounded, so bins with many
        // pixels pull the colour towards themselves.
        palette.push_back({int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n))});
    }
    // The order of the boxes depends on how they were split; sorting gives the colour table a
    // fixed order by red, green and blue.
    std::sort(palette.begin(), palette.end());

    QImage out(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    // Entry 0 is the transparent one, which moves each palette colour up by one: palette[i] has
    // index i + 1 in the picture.
    table.append(qRgba(0, 0, 0, 0));
    for (const auto& c : palette)
        table.append(qRgb(c[0], c[1], c[2]));
    out.setColorTable(table);

    // Floyd-Steinberg at reduced strength: enough to hide banding in the dark gradients
    // without speckling the gold.
    constexpr double kStrength = 0.7;
    // Pixel x keeps its error in slot x + 1. The spare slot at each end takes what falls left of
    // the first or right of the last column, so the inner loop needs no edge test.
    std::vector<std::array<double, 3>> errorNow(w + 2), errorNext(w + 2);
    for (int y = 0; y < h; ++y) {
        // After the swap of the previous row this buffer holds errors that are already used up, so
        // it is cleared before the next row's errors gather in it.
        std::fill(errorNext.begin(), errorNext.end(), std::array<double, 3>{0, 0, 0});
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            if (qAlpha(mask.pixel(x, y)) < 128) {
                // Error that reached a transparent pixel is dropped and none is passed on, so
                // colours on one side of a hole do not affect the other.
                line[x] = 0;
                continue;
            }
            const QRgb c = source.pixel(x, y);
            // Adds the error collected from pixels already done and keeps the sum a valid colour.
            // Without the limits, error could build up where the palette cannot match, and show as
            // streaks.
            const double want[3] = {std::clamp(qRed(c) + errorNow[x + 1][0], 0.0, 255.0),
                                    std::clamp(qGreen(c) + errorNow[x + 1][1], 0.0, 255.0),
                                    std::clamp(qBlue(c) + errorNow[x + 1][2], 0.0, 255.0)};
            int best = 0;
            double bestDistance = 1e18;
            for (int i = 0; i < int(palette.size()); ++i) {
                const double dr = want[0] - palette[i][0], dg = want[1] - palette[i][1], db = want[2] - palette[i][2];
                // A cheap measure of how different two colours look, with green counted most and
                // blue least. The strict comparison below keeps the earlier entry on a tie, so the
                // choice is repeatable.
                const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            line[x] = uchar(best + 1);
            // The error goes to the right neighbour and the three pixels below. If 100 is wanted
            // and the entry has 90, e is 7: the right pixel gets about 3.1, those below from left
            // to right 1.3, 2.2 and 0.4. None goes to a pixel already written.
            for (int k = 0; k < 3; ++k) {
                const double e = (want[k] - palette[best][k]) * kStrength;
                errorNow[x + 2][k] += e * 7 / 16;
                errorNext[x][k] += e * 3 / 16;
                errorNext[x + 1][k] += e * 5 / 16;
                errorNext[x + 2][k] += e * 1 / 16;
            }
        }
        std::swap(errorNow, errorNext);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Launcher skin, in window coordinates

QPainterPath concaveRect(const QRectF& r, double cut)
{
    QPainterPath path;
    // Runs clockwise, with each corner an arc around the rectangle's own corner, so it bites
    // inwards. Qt counts angles anticlockwise from three o'clock: the first arc starts at 180
    // where the top edge ends. A wrong start angle would add a stray line. The cut must not exceed
    // half the shorter side.
    path.moveTo(r.left() + cut, r.top());
    path.lineTo(r.right() - cut, r.top());
    path.arcTo(QRectF(r.right() - cut, r.top() - cut, 2 * cut, 2 * cut), 180, 90);
    path.lineTo(r.right(), r.bottom() - cut);
    path.arcTo(QRectF(r.right() - cut, r.bottom() - cut, 2 * cut, 2 * cut), 90, 90);
    path.lineTo(r.left() + cut, r.bottom());
    path.arcTo(QRectF(r.left() - cut, r.bottom() - cut, 2 * cut, 2 * cut), 0, 90);
    path.lineTo(r.left(), r.top() + cut);
    path.arcTo(QRectF(r.left() - cut, r.top() - cut, 2 * cut, 2 * cut), 270, 90);
    path.closeSubpath();
    return path;
}

const QRectF kBody(34, 30, 1078, 622);
// The banner is symmetric about kBannerMid, the mean of the other two. Much of its lettering and
// ornament is placed from the middle, so the three must change together.
const double kBannerLeft = 56, kBannerRight = 336, kBannerMid = 196;

QPainterPath bodyOutline()
{
    QPainterPath body = concaveRect(kBody, 18);
    QPainterPath crest;  // raised crown above the gap between the link buttons
    // The base of the crest lies at 31, one unit inside the body whose top is at 30, and the
    // pendant starts at 651 above the bottom at 652. The overlap lets united join them without a
    // seam.
    crest.moveTo(628, 31);
    crest.cubicTo(668, 31, 680, 6, 707, 4);
    crest.cubicTo(734, 6, 746, 31, 786, 31);
    crest.closeSubpath();
    QPainterPath pendant;  // pointed drop below the browser panel
    pendant.moveTo(664, 651);
    pendant.cubicTo(690, 651, 696, 682, 707, 687);
    pendant.cubicTo(718, 682, 724, 651, 750, 651);
    pendant.closeSubpath();
    return body.united(crest).united(pendant).simplified();
}

QPainterPath bannerOutline()
{
    QPainterPath path;
    // The top rises to a point at 4, above the body's edge at 30, so the banner stands out of the
    // window's outline. Below 508 the sides run in to a tip at 566.
    path.moveTo(kBannerLeft, 74);
    path.cubicTo(kBannerLeft, 34, 150, 24, kBannerMid, 4);
    path.cubicTo(242, 24, kBannerRight, 34, kBannerRight, 74);
    path.lineTo(kBannerRight, 508);
    path.lineTo(kBannerMid, 566);
    path.lineTo(kBannerLeft, 508);
    path.closeSubpath();
    return path;
}

QPainterPath launcherShape()
{
    QPainterPathStroker stroker;
    stroker.setWidth(12);
    stroker.setJoinStyle(Qt::MiterJoin);
    QPainterPath banner = bannerOutline();
    return bodyOutline().united(banner).united(stroker.createStroke(banner)).simplified();
}

// Leather-and-stone ground with a faint quilted lattice.
void paintGround(QImage& canvas)
{
    {
        // This painter lives in its own block and is gone before the loop below edits the pixels
        // directly, since an image should not be changed behind an active painter.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(g_pixelScale * double(kBackgroundWidth) / kWindowWidth, g_pixelScale);
        QRadialGradient g(QPointF(707, 360), 640);
        g.setColorAt(0.0, QColor(0x3a, 0x25, 0x14));
        g.setColorAt(0.55, QColor(0x26, 0x17, 0x0c));
        g.setColorAt(1.0, QColor(0x12, 0x0a, 0x05));
        p.fillRect(QRectF(0, 0, kWindowWidth, kWindowHeight), g);
        p.setPen(QPen(QColor(0xe8, 0xc0, 0x70, 14), 1));
        // Each pass draws one line of either slope across the full height, 691 along and 691 down.
        // Starting at -700 covers the left corners, because a line from there has moved about 691
        // to the right when it reaches the other edge.
        for (int k = -700; k < 1800; k += 34) {
            p.drawLine(QPointF(k, 0), QPointF(k + 691, 691));
            p.drawLine(QPointF(k, 691), QPointF(k + 691, 0));
        }
    }
    for (int y = 0; y < canvas.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // The position is divided by the pixel scale, so the broad mottling lies in the same
            // places in both sizes of the picture. The grain below uses raw pixels and is
            // therefore finer in the large one.
            const double n = fractalNoise(x / (90.0 * g_pixelScale), y / (90.0 * g_pixelScale), 7) - 0.5;
            const double grain = unitHash(x, y, 99) - 0.5;
            // The mottling changes the brightness by up to 0.275 and the grain by up to 0.03, so
            // the factor stays between about 0.70 and 1.31. One factor for the three channels
            // keeps the hue.
            const double f = 1.0 + n * 0.55 + grain * 0.06;
            const QRgb c = row[x];
            row[x] = qRgba(std::clamp(int(qRed(c) * f), 0, 255), std::clamp(int(qGreen(c) * f), 0, 255),
                           std::clamp(int(qBlue(c) * f), 0, 255), 255);
        }
    }
}

void paintBanner(QPainter& p)
{
    const QPainterPath banner = bannerOutline();
    // The shadow is drawn before the clip is set, since it has to fall outside the cloth, shifted
    // 4 right and 6 down.
    drawGlow(p, banner.translated(4, 6), QColor(0, 0, 0, 200), 6, 6);

    p.save();
    // Holds the scene inside the cloth. The mountains run from 46 to 350 and down to 600, past the
    // banner on both sides and below, and would otherwise spill over the skin.
    p.setClipPath(banner);
    QLinearGradient cloth(0, 0, 0, 566);
    cloth.setColorAt(0.0, QColor(0x22, 0x06, 0x0a));
    cloth.setColorAt(0.3, QColor(0x4a, 0x0c, 0x10));
    cloth.setColorAt(0.55, QColor(0x5c, 0x10, 0x0e));
    cloth.setColorAt(1.0, QColor(0x24, 0x05, 0x04));
    p.fillRect(banner.boundingRect(), cloth);

    // Night sky: stars and a crescent moon behind the mountains.
    for (int i = 0; i < 90; ++i) {
        // The second argument tells the four properties of a star apart: 1 and 2 for its place, 3
        // for its size, 4 for its brightness. Each star thus gets unrelated values that are the
        // same in every run and at both scales.
        const double x = kBannerLeft + unitHash(i, 1, 5) * (kBannerRight - kBannerLeft);
        const double y = 40 + unitHash(i, 2, 5) * 250;
        const double r = 0.5 + unitHash(i, 3, 5) * 1.1;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 236, 200, int(90 + 160 * unitHash(i, 4, 5))));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    const QPointF moon(kBannerMid + 34, 150);
    QRadialGradient halo(moon, 150);
    halo.setColorAt(0.0, QColor(255, 210, 140, 150));
    halo.setColorAt(0.4, QColor(230, 120, 60, 55));
    halo.setColorAt(1.0, QColor(120, 20, 10, 0));
    p.setBrush(halo);
    p.drawEllipse(moon, 150, 150);
    QPainterPath crescent;
    crescent.addEllipse(moon, 52, 52);
    QPainterPath bite;
    // A smaller disc shifted up and to the left is cut out of the moon, which leaves the sickle
    // thick on its lower right.
    bite.addEllipse(moon + QPointF(-24, -12), 46, 46);
    crescent = crescent.subtracted(bite);
    QRadialGradient moonFill(moon + QPointF(20, 10), 60);
    moonFill.setColorAt(0.0, QColor(0xff, 0xf6, 0xd8));
    moonFill.setColorAt(1.0, QColor(0xe8, 0xb8, 0x60));
    drawGlow(p, crescent, QColor(255, 200, 120, 200), 6, 4);
    p.setBrush(moonFill);
    p.drawPath(crescent);

    // Far mountains, a keep on the near peak, then the near range.
    QPainterPath far;
    // The outline starts and ends beyond the banner's sides and closes far below the peaks, so the
    // clip hides those edges and just the ridge is seen. The near range is built the same way.
    far.moveTo(kBannerLeft - 10, 300);
    const double farPeaks[][2] = {{80, 258},  {108, 276}, {140, 232}, {176, 268}, {214, 246},
                                  {252, 280}, {290, 238}, {326, 262}, {350, 250}};
    for (const auto& pt : farPeaks)
        far.lineTo(pt[0], pt[1]);
    far.lineTo(350, 600);
    far.lineTo(kBannerLeft - 10, 600);
    far.closeSubpath();
    p.setBrush(QColor(0x38, 0x0a, 0x0c, 235));
    p.drawPath(far);

    QPainterPath keep;
    // The towers, spires and windows are given as offsets from this point, so the keep can be
    // moved as a whole by changing these two numbers.
    const double kx = 150, ky = 262;  // foot of the keep
    keep.addRect(kx - 8, ky - 52, 16, 52);
    keep.addRect(kx - 26, ky - 34, 12, 34);
    keep.addRect(kx + 14, ky - 40, 12, 40);
    keep.addRect(kx - 16, ky - 22, 40, 22);
    QPainterPath spires;
    spires.moveTo(kx - 10, ky - 52);
    spires.lineTo(kx, ky - 78);
    spires.lineTo(kx + 10, ky - 52);
    spires.moveTo(kx - 28, ky - 34);
    spires.lineTo(kx - 20, ky - 50);
    spires.lineTo(kx - 12, ky - 34);
    spires.moveTo(kx + 12, ky - 40);
    spires.lineTo(kx + 20, ky - 58);
    spires.lineTo(kx + 28, ky - 40);
    keep.addPath(spires);
    p.setBrush(QColor(0x1c, 0x05, 0x06));
    p.drawPath(keep.simplified());
    p.setBrush(QColor(0xff, 0xc8, 0x60));
    const double windows[][2] = {{kx - 2, ky - 44}, {kx - 22, ky - 26}, {kx + 18, ky - 30}, {kx + 2, ky - 14}};
    for (const auto& w : windows)
        p.drawRect(QRectF(w[0], w[1], 2.5, 4));

    QPainterPath nearRange;
    nearRange.moveTo(kBannerLeft - 10, 330);
    const double nearPeaks[][2] = {{70, 296},  {100, 316}, {130, 282}, {168, 300}, {196, 262},
                                   {236, 306}, {270, 288}, {306, 314}, {350, 292}};
    for (const auto& pt : nearPeaks)
        nearRange.lineTo(pt[0], pt[1]);
    nearRange.lineTo(350, 600);
    nearRange.lineTo(kBannerLeft - 10, 600);
    nearRange.closeSubpath();
    QLinearGradient nearFill(0, 262, 0, 420);
    nearFill.setColorAt(0.0, QColor(0x22, 0x06, 0x06));
    nearFill.setColorAt(1.0, QColor(0x34, 0x08, 0x07));
    p.setBrush(nearFill);
    p.drawPath(nearRange);
    // Mist along the foot of the mountains.
    QLinearGradient mist(0, 300, 0, 360);
    mist.setColorAt(0.0, QColor(200, 80, 50, 0));
    mist.setColorAt(0.5, QColor(200, 90, 60, 40));
    mist.setColorAt(1.0, QColor(200, 80, 50, 0));
    p.fillRect(QRectF(kBannerLeft, 300, kBannerRight - kBannerLeft, 60), mist);

    // Woven border pattern near the pointed end.
    p.setPen(QPen(QColor(0xd8, 0xa8, 0x50, 90), 1));
    for (double y = 524; y < 560; y += 8) {
        // Below 508 the banner narrows to nothing at 566, so at height y its half-width is (566 -
        // y) * 140 / 58. Taking off 14 keeps the lines clear of the gold edge: about 87 is left at
        // y = 524 and 10 at 556.
        const double half = (566 - y) * (kBannerRight - kBannerMid) / 58.0 - 14;
        if (half > 8)
            p.drawLine(QPointF(kBannerMid - half, y), QPointF(kBannerMid + half, y));
    }
    p.restore();

    // Title: the Latin name large, the Chinese name beneath, a line of subtitle.
    QFont latin = makeFont(kSerif, 56, true);
    QPainterPath title = textPath(QStringLiteral("Velmora"), latin, kBannerMid, 408, 1);
    const double titleWidth = title.boundingRect().width();
    // The width depends on the font found, so a title that is too wide for the cloth is compressed
    // to 246. The last call acts first: move the middle to 0, scale, move back. A width of 300 is
    // scaled by 0.82 and stays centred.
    if (titleWidth > 246) {
        QTransform squeeze;
        squeeze.translate(kBannerMid, 0);
        squeeze.scale(246 / titleWidth, 1);
        squeeze.translate(-kBannerMid, 0);
        title = squeeze.map(title);
    }
    drawGlow(p, title, QColor(255, 120, 30, 170), 7, 6);
    fillEngravedText(p, title, goldTextBrush(364, 410), QColor(0x2a, 0x10, 0x02), 4);

    p.save();
    p.setPen(QPen(goldBrush(QPointF(80, 0), QPointF(140, 0)), 1.6));
    // Each pair of lines mirrors the other about the middle at 196 and leaves a gap from 176 to
    // 216 for the gem.
    p.drawLine(QPointF(84, 428), QPointF(176, 428));
    p.drawLine(QPointF(216, 428), QPointF(308, 428));
    p.setPen(QPen(QColor(0xd8, 0xa8, 0x50, 150), 1));
    p.drawLine(QPointF(100, 432), QPointF(176, 432));
    p.drawLine(QPointF(216, 432), QPointF(292, 432));
    p.restore();
    drawGem(p, QPointF(kBannerMid, 429), 7);

    QFont chinese = makeFont(kSerif, 40, true);
    const QPainterPath name = textPath(QStringLiteral("维尔莫拉"), chinese, kBannerMid, 482, 8);
    drawGlow(p, name, QColor(255, 110, 20, 120), 5, 4);
    fillEngravedText(p, name, goldTextBrush(446, 486, true), QColor(0x2a, 0x10, 0x02), 3.5);

    QFont small = makeFont(kSerif, 15, false);
    const QPainterPath subtitle = textPath(QStringLiteral("奇幻史诗 · 再启征程"), small, kBannerMid, 510, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x06, 0x02, 200));
    p.drawPath(subtitle.translated(0, 1));
    p.setBrush(QColor(0xf2, 0xdc, 0xb0));
    p.drawPath(subtitle);

    // Banner edge: gold bar with a groove, then a crest jewel at the top.
    p.save();
    p.setBrush(Qt::NoBrush);
    // The clip has been lifted by now, because the edge straddles the outline. The lines of 12, 8
    // and 1.4 lie on each other, leaving 2 of dark on both sides of the gold and a groove along
    // its middle. The mitred joins keep the points sharp.
    p.setPen(QPen(QColor(0x14, 0x08, 0x02), 12, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(banner);
    p.setPen(QPen(goldBrush(QPointF(0, 0), QPointF(60, 80)), 8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(banner);
    p.setPen(QPen(QColor(0x5a, 0x36, 0x10), 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(banner);
    p.restore();
    drawGem(p, QPointF(kBannerMid, 36), 11);
    drawGem(p, QPointF(kBannerMid, 560), 6);
}

void paintLinkSlots(QPainter& p)
{
    // Each slot is 260 x 60, room for two link buttons of 130 x 60 side by side.
    const QRectF left(370, 104, 260, 60);
    const QRectF right(785, 104, 260, 60);
    for (const QRectF& slot : {left, right}) {
        // This is also the colour drawLinkButton fills its picture with, so the corners around a
        // button's rounded plate merge into the slot. The two must stay equal.
        p.fillRect(slot, QColor(0x0c, 0x07, 0x04));
        drawGoldFrame(p, slot, 6, 3);
    }
    // Chain bars joining the slots to the medallion.
    p.save();
    // Each bar is 35 long and starts or ends exactly at a slot's frame: 630 + 6 is 636, and 744 +
    // 35 is 779, or 785 - 6. The inner ends reach under the medallion, whose rim spans 668 to 746
    // and is drawn over them.
    for (double x0 : {636.0, 744.0}) {
        const QRectF bar(x0, 130, 35, 8);
        p.setPen(QPen(QColor(0x14, 0x08, 0x02), 1));
        p.setBrush(goldBrush(bar.topLeft(), bar.bottomLeft()));
        p.drawRect(bar);
    }
    p.restore();
    const QPointF c(707, 134);
    p.save();
    drawGlow(
        p,
        [&] {
        QPainterPath e;
        e.addEllipse(c, 42, 42);
        return e;
        }(),
        QColor(0, 0, 0, 200), 5, 2);
    p.setPen(QPen(QColor(0x14, 0x08, 0x02), 1.5));
    p.setBrush(goldBrush(c - QPointF(40, 40), c + QPointF(0, 20)));
    p.drawEllipse(c, 39, 39);
    QRadialGradient inner(c - QPointF(8, 10), 40);
    inner.setColorAt(0.0, QColor(0x6a, 0x14, 0x10));
    inner.setColorAt(1.0, QColor(0x1a, 0x04, 0x03));
    p.setBrush(inner);
    p.drawEllipse(c, 31, 31);
    p.setPen(QPen(QColor(0xe0, 0xb0, 0x58, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 27, 27);
    // Eight-pointed star.
    QPainterPath star;
    for (int i = 0; i < 16; ++i) {
        // Sixteen points, starting at the top because of the quarter turn taken off. Every fourth
        // lies 24 from the centre, the other even ones 16 and the odd ones 7, which makes four
        // long points, four short ones and a notch between neighbours.
        const double a = i * M_PI / 8 - M_PI / 2;
        const double r = (i % 2 == 0) ? (i % 4 == 0 ? 24 : 16) : 7;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    drawGlow(p, star, QColor(255, 170, 60, 180), 4, 2);
    p.setPen(QPen(QColor(0x3a, 0x18, 0x04), 1));
    p.setBrush(goldTextBrush(c.y() - 24, c.y() + 24, true));
    p.drawPath(star);
    p.restore();
    drawGem(p, c, 6, QColor(0xe0, 0x3a, 0x20));
}

void paintHeader(QPainter& p)
{
    // Engraved double rule across the top of the right part, interrupted by the crest.
    p.save();
    for (const auto& seg : {std::pair<double, double>(372, 660), std::pair<double, double>(754, 1028)}) {
        p.setPen(QPen(goldBrush(QPointF(seg.first, 0), QPointF(seg.first + 80, 0)), 1.5));
        p.drawLine(QPointF(seg.first, 74), QPointF(seg.second, 74));
        p.setPen(QPen(QColor(0xc8, 0x98, 0x48, 120), 1));
        p.drawLine(QPointF(seg.first + 14, 79), QPointF(seg.second - 14, 79));
        p.setPen(Qt::NoPen);
        p.setBrush(goldBrush(QPointF(0, 70), QPointF(0, 80)));
        p.drawPath(diamond(QPointF(seg.first, 74), 5, 4));
        p.drawPath(diamond(QPointF(seg.second, 74), 5, 4));
    }
    QFont font = makeFont(kSerif, 13, true);
    // Each motto is centred over its own rule: 516 is the middle of 372 to 660, and 891 that of
    // 754 to 1028. Moving a rule means moving its text.
    const QPainterPath motto = textPath(QStringLiteral("VELMORA  ·  ONLINE"), font, 516, 62, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawPath(motto.translated(0, 1));
    p.setBrush(QColor(0xc8, 0x9c, 0x52));
    p.drawPath(motto);
    const QPainterPath motto2 = textPath(QStringLiteral("传奇永恒 · 魔幻再临"), makeFont(kSerif, 13, true), 891, 63, 4);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawPath(motto2.translated(0, 1));
    p.setBrush(QColor(0xc8, 0x9c, 0x52));
    p.drawPath(motto2);
    // Plumb line from the crest jewel down to the medallion.
    p.setPen(QPen(goldBrush(QPointF(0, 30), QPointF(0, 95)), 2));
    // Ends at 95, the top of the medallion's rim, whose centre is at 134 and whose radius is 39.
    p.drawLine(QPointF(707, 42), QPointF(707, 95));
    p.restore();
    drawGem(p, QPointF(707, 28), 10);
}

void paintClosePlate(QPainter& p)
{
    const QRectF inner(1046, 56, 44, 44);
    // drawLauncherClose fills its picture with this same colour, so no square shows around the
    // round button. The plate is 44 wide and high for a picture of 36.
    p.fillRect(inner, QColor(0x12, 0x0a, 0x05));
    drawGoldFrame(p, inner, 5, 6);
}

void paintBottomBar(QPainter& p)
{
    QPainterPath bar;
    bar.moveTo(96, 596);
    bar.lineTo(114, 576);
    bar.lineTo(1058, 576);
    bar.lineTo(1076, 596);
    bar.lineTo(1058, 616);
    bar.lineTo(114, 616);
    bar.closeSubpath();
    drawGlow(p, bar.translated(0, 3), QColor(0, 0, 0, 180), 4, 2);
    QLinearGradient fill(0, 576, 0, 616);
    fill.setColorAt(0.0, QColor(0x06, 0x03, 0x02));
    fill.setColorAt(0.5, QColor(0x12, 0x0a, 0x05));
    fill.setColorAt(1.0, QColor(0x0a, 0x05, 0x03));
    p.save();
    p.setPen(QPen(goldBrush(QPointF(0, 570), QPointF(90, 640)), 2.2));
    p.setBrush(fill);
    p.drawPath(bar);
    p.setPen(QPen(QColor(0xb0, 0x80, 0x38, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(118, 580.5), QPointF(1054, 580.5));
    p.drawLine(QPointF(118, 611.5), QPointF(1054, 611.5));
    p.restore();
    drawGem(p, QPointF(96, 596), 5);
    drawGem(p, QPointF(1076, 596), 5);

    // The customary health notice of Chinese online games, small and quiet.
    QFont font = makeFont(kSans, 11, false);
    p.save();
    p.setPen(QColor(0xa8, 0x90, 0x6c));
    p.setFont(font);
    // The two text lines are 14 high and fill 583 to 611, just inside the fine rules at 580.5 and
    // 611.5. A larger font or a third line would run into them.
    p.drawText(QRectF(600, 583, 350, 14), Qt::AlignCenter,
               QStringLiteral("抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。"));
    p.drawText(QRectF(600, 597, 350, 14), Qt::AlignCenter,
               QStringLiteral("适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。"));
    p.restore();
}

void paintBodyBorder(QPainter& p, const QPainterPath& outline)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // Wide lines go first and narrower ones on top, so each shows as a stripe on both sides of the
    // next. They are centred on the outline and the mask cuts the outer half away: the gold line
    // of 16 reaches 8 into the window.
    p.setPen(QPen(QColor(0, 0, 0, 110), 34, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.setPen(QPen(QColor(0xb0, 0x86, 0x40), 22, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.setPen(QPen(QColor(0x1a, 0x0e, 0x06), 20, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.setPen(QPen(goldBrush(QPointF(0, 0), QPointF(80, 110)), 16, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.setPen(QPen(QColor(0xff, 0xf0, 0xc0, 120), 10, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.setPen(QPen(goldBrush(QPointF(0, 0), QPointF(80, 110)), 8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.setPen(QPen(QColor(0x1a, 0x0d, 0x05), 4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(outline);
    p.restore();
}

// Paints the skin, then draws the window's shape as a separate mask and lets toPalette combine
// them. Later parts cover earlier ones: the banner comes last because it lies across the left edge
// of the body and its border.
QImage drawBackground()
{
    const int s = g_pixelScale;
    QImage canvas(kBackgroundWidth * s, kBackgroundHeight * s, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    // Has to come before the painter below is opened, since paintGround uses a painter of its own
    // and then writes the pixels directly.
    paintGround(canvas);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(s * double(kBackgroundWidth) / kWindowWidth, s);

        const QPainterPath outline = bodyOutline();
        paintHeader(p);
        paintLinkSlots(p);
        paintClosePlate(p);
        // The browser panel itself is black and covers its rectangle; only the frame shows.
        p.fillRect(QRectF(370, 195, 675, 360), Qt::black);
        drawGoldFrame(p, QRectF(370, 195, 675, 360), 14, 4);
        // The gems sit on the middle of the frame, half of its 14 outside the panel: 370 - 7 is
        // 363 and 1045 + 7 is 1052.
        for (QPointF corner : {QPointF(363, 188), QPointF(1052, 188), QPointF(363, 562), QPointF(1052, 562)})
            drawGem(p, corner, 7);
        paintBottomBar(p);
        paintBodyBorder(p, outline);
        // The signs point each curl towards the inside of the window. The upper right corner has
        // none, as the close plate stands there.
        drawFiligree(p, QPointF(44, 642), 1, -1, 0.52);
        drawFiligree(p, QPointF(1102, 642), -1, -1, 0.52);
        drawFiligree(p, QPointF(44, 40), 1, 1, 0.55);
        drawGem(p, QPointF(707, 663), 7);
        paintBanner(p);
    }
    QImage mask(kBackgroundWidth * s, kBackgroundHeight * s, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        // Must be the same scale as the one used for painting, or the transparent area would not
        // follow the drawn edges.
        m.scale(s * double(kBackgroundWidth) / kWindowWidth, s);
        m.fillPath(launcherShape(), Qt::black);
    }
    return toPalette(canvas.convertToFormat(QImage::Format_RGB32), mask);
}

// ---------------------------------------------------------------------------------------------
// Launcher buttons (24-bit bitmaps; the down picture is the normal one)

enum class LinkIcon { Site, TopUp, Service, Forum };

// The glyphs are laid out around c to fit the disc of radius 14, and a pointed-at button gets the
// lighter disc and the brighter gold.
void drawLinkIcon(QPainter& p, LinkIcon icon, QPointF c, bool over)
{
    p.save();
    QRadialGradient disc(c - QPointF(4, 5), 16);
    disc.setColorAt(0.0, over ? QColor(0x9a, 0x28, 0x18) : QColor(0x6a, 0x18, 0x10));
    disc.setColorAt(1.0, over ? QColor(0x3a, 0x08, 0x04) : QColor(0x22, 0x05, 0x03));
    p.setPen(QPen(goldBrush(c - QPointF(14, 14), c + QPointF(0, 6)), 2));
    p.setBrush(disc);
    p.drawEllipse(c, 14, 14);
    const QBrush glyph = goldTextBrush(c.y() - 8, c.y() + 8, over);
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    switch (icon) {
    case LinkIcon::Site: {  // a keep with a pennant
        QPainterPath keep;
        keep.addRect(c.x() - 7, c.y() - 2, 14, 9);
        keep.addRect(c.x() - 8, c.y() - 5, 3, 3);
        keep.addRect(c.x() - 1.5, c.y() - 5, 3, 3);
        keep.addRect(c.x() + 5, c.y() - 5, 3, 3);
        keep.addRect(c.x() - 0.6, c.y() - 11, 1.2, 6);
        QPainterPath flag;
        flag.moveTo(c.x() + 0.6, c.y() - 11);
        flag.lineTo(c.x() + 6, c.y() - 9);
        flag.lineTo(c.x() + 0.6, c.y() - 7);
        keep.addPath(flag);
        QPainterPath gate;
        gate.addRoundedRect(QRectF(c.x() - 2.5, c.y() + 1.5, 5, 6), 2.5, 2.5);
        // The gate is cut out of the keep instead of painted over it, so the shading of the disc
        // shows through.
        p.drawPath(keep.simplified().subtracted(gate));
        break;
    }
    case LinkIcon::TopUp: {  // a faceted gem
        QPainterPath gem;
        gem.moveTo(c.x() - 8, c.y() - 3);
        gem.lineTo(c.x() - 4, c.y() - 8);
        gem.lineTo(c.x() + 4, c.y() - 8);
        gem.lineTo(c.x() + 8, c.y() - 3);
        gem.lineTo(c.x(), c.y() + 9);
        gem.closeSubpath();
        p.drawPath(gem);
        p.setPen(QPen(QColor(0x6a, 0x3a, 0x08), 0.9));
        p.drawLine(QPointF(c.x() - 8, c.y() - 3), QPointF(c.x() + 8, c.y() - 3));
        p.drawLine(QPointF(c.x() - 3, c.y() - 3), QPointF(c.x(), c.y() + 9));
        p.drawLine(QPointF(c.x() + 3, c.y() - 3), QPointF(c.x(), c.y() + 9));
        p.drawLine(QPointF(c.x() - 4, c.y() - 8), QPointF(c.x() - 3, c.y() - 3));
        p.drawLine(QPointF(c.x() + 4, c.y() - 8), QPointF(c.x() + 3, c.y() - 3));
        break;
    }
    case LinkIcon::Service: {  // a headset
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(glyph, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: 180 * 16 is
        // the upper half, the headband. The microphone's arc below starts at 200 degrees and
        // sweeps 110, passing under the head.
        p.drawArc(QRectF(c.x() - 8, c.y() - 9, 16, 16), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 2, 5, 8), 1.5, 1.5);
        p.drawRoundedRect(QRectF(c.x() + 5, c.y() - 2, 5, 8), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(glyph, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(c.x() - 7, c.y() - 4, 14, 13), 200 * 16, 110 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        p.drawEllipse(QPointF(c.x() + 1, c.y() + 8.6), 1.8, 1.5);
        break;
    }
    case LinkIcon::Forum: {  // two speech bubbles
        QPainterPath back;
        back.addRoundedRect(QRectF(c.x() - 2, c.y() - 9, 11, 8), 3, 3);
        back.moveTo(c.x() + 5, c.y() - 1.5);
        back.lineTo(c.x() + 7, c.y() + 2);
        back.lineTo(c.x() + 2, c.y() - 1.5);
        p.setBrush(QColor(0xc0, 0x90, 0x40));
        p.drawPath(back.simplified());
        QPainterPath front;
        front.addRoundedRect(QRectF(c.x() - 10, c.y() - 4, 13, 10), 3.5, 3.5);
        front.moveTo(c.x() - 6, c.y() + 5);
        front.lineTo(c.x() - 8, c.y() + 9);
        front.lineTo(c.x() - 2, c.y() + 5);
        // The front bubble overlaps the one behind it, and the dark outline keeps the two gold
        // shapes apart.
        p.setPen(QPen(QColor(0x22, 0x05, 0x03), 1.2));
        p.setBrush(glyph);
        p.drawPath(front.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5a, 0x20, 0x08));
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(c.x() - 3.5 + i * 3.2, c.y() + 1), 1, 1);
        break;
    }
    }
    p.restore();
}

QImage drawLinkButton(const QString& label, LinkIcon icon, bool over)
{
    QImage image(130, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x0c, 0x07, 0x04));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(2.5, 2.5, 125, 55);
    QLinearGradient body(0, 2, 0, 58);
    if (over) {
        body.setColorAt(0.0, QColor(0x9a, 0x62, 0x26));
        // The stops at 0.48 and 0.52 are close enough to make a visible step across the middle,
        // like light on a glossy plate.
        body.setColorAt(0.48, QColor(0x5e, 0x34, 0x12));
        body.setColorAt(0.52, QColor(0x4a, 0x28, 0x0c));
        body.setColorAt(1.0, QColor(0x2e, 0x18, 0x08));
    } else {
        body.setColorAt(0.0, QColor(0x5a, 0x3a, 0x1c));
        body.setColorAt(0.48, QColor(0x36, 0x22, 0x0f));
        body.setColorAt(0.52, QColor(0x28, 0x18, 0x0a));
        body.setColorAt(1.0, QColor(0x1a, 0x0f, 0x06));
    }
    p.setPen(QPen(goldBrush(QPointF(0, 0), QPointF(40, 60)), 2));
    p.setBrush(body);
    p.drawRoundedRect(plate, 6, 6);
    if (over) {
        QRadialGradient glow(QPointF(65, 34), 70);
        glow.setColorAt(0.0, QColor(255, 190, 80, 90));
        glow.setColorAt(1.0, QColor(255, 150, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(plate.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.drawRoundedRect(plate.adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
    p.setPen(QPen(QColor(255, 240, 200, over ? 110 : 60), 1));
    p.drawLine(QPointF(9, 5.5), QPointF(121, 5.5));

    drawLinkIcon(p, icon, QPointF(25, 30), over);
    // 83.5 is midway between the right side of the icon, near 40, and the inner right edge of the
    // plate, near 127, so the label is centred in the room that is left.
    const QPainterPath text = textPath(label, makeFont(kSerif, 19, true), 83.5, 37, 1);
    if (over)
        drawGlow(p, text, QColor(255, 160, 40, 170), 3, 3);
    fillEngravedText(p, text, goldTextBrush(21, 39, over), QColor(0x1c, 0x0a, 0x02), 3);
    // The painter is ended before the picture is converted, so that drawing is complete. The
    // 24-bit format has no alpha; nothing is lost, because the image was filled with an opaque
    // colour first.
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage drawLauncherClose(bool over)
{
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x12, 0x0a, 0x05));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(18, 18);
    if (over) {
        // The glow reaches the edge of the picture, and the gold disc of radius 15.5 drawn
        // afterwards covers its middle. What remains is a thin halo that is faint by then.
        QRadialGradient glow(c, 18);
        glow.setColorAt(0.0, QColor(255, 110, 40, 150));
        glow.setColorAt(1.0, QColor(255, 80, 20, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 18, 18);
    }
    QRadialGradient disc(c - QPointF(4, 5), 17);
    disc.setColorAt(0.0, over ? QColor(0xe0, 0x40, 0x24) : QColor(0x8a, 0x1c, 0x12));
    disc.setColorAt(1.0, over ? QColor(0x6a, 0x0c, 0x04) : QColor(0x30, 0x06, 0x03));
    p.setPen(QPen(QColor(0x10, 0x06, 0x02), 1));
    p.setBrush(goldBrush(QPointF(4, 4), QPointF(22, 30)));
    p.drawEllipse(c, 15.5, 15.5);
    p.setBrush(disc);
    p.setPen(QPen(QColor(0x3a, 0x18, 0x04), 1));
    p.drawEllipse(c, 12.5, 12.5);
    QPainterPath cross;
    cross.moveTo(c + QPointF(-5.5, -5.5));
    cross.lineTo(c + QPointF(5.5, 5.5));
    cross.moveTo(c + QPointF(5.5, -5.5));
    cross.lineTo(c + QPointF(-5.5, 5.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x20, 0x04, 0x02, 200), 4.4, Qt::SolidLine, Qt::RoundCap));
    // The shadow of the cross is wider than the cross and 0.8 lower, so it shows all around with
    // more of it below.
    p.drawPath(cross.translated(0, 0.8));
    p.setPen(QPen(over ? QColor(0xff, 0xf8, 0xe8) : QColor(0xf4, 0xd8, 0x98), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cross);
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

// ---------------------------------------------------------------------------------------------
// Game window title bar

// The title-bar texture's colour at row y: a lighter top line, then dark red fading down.
QColor titleRow(int y)
{
    // Rows run from 0 to 29; the top two and the last are fixed lines. The gradient between them
    // needs rows in that range to keep its factor between 0 and 1.
    if (y == 0)
        return QColor(0xd8, 0x6a, 0x5c);
    if (y == 1)
        return QColor(0xae, 0x34, 0x2a);
    if (y == 29)
        return QColor(0x30, 0x02, 0x02);
    // 0 at row 2 and 1 at row 28. The power of 0.9 lets the colour darken a little sooner, with
    // 0.5 becoming about 0.54.
    const double t = (y - 2) / 26.0;
    return mix(QColor(0x9c, 0x1c, 0x16), QColor(0x52, 0x05, 0x04), std::pow(t, 0.9));
}

// Faint vertical grain; periodic over the texture's 70 columns so the tiles join seamlessly.
double titleGrain(int x)
{
    // The hash repeats every 70 columns and the sine has three whole waves in them, so both agree
    // where two tiles meet. The sum stays within about 0.037. Columns must not be negative, as %
    // would then give a negative remainder.
    return (unitHash(x % 70, 0, 31) - 0.5) * 0.05 + std::sin(x * 2 * M_PI / 70 * 3) * 0.012;
}

QColor titlePixel(int x, int y)
{
    const QColor base = titleRow(y);
    // The light top line takes no grain and stays even. In the other rows the factor depends on
    // the column alone, which gives vertical streaks.
    const double f = 1.0 + (y == 0 ? 0 : titleGrain(x));
    return QColor(std::clamp(int(base.red() * f), 0, 255), std::clamp(int(base.green() * f), 0, 255),
                  std::clamp(int(base.blue() * f), 0, 255));
}

void fillTitleTexture(QImage& image, int xOffset)
{
    // At scale 2 each texture pixel is repeated as a block of 2 x 2, so the grain matches a
    // magnified title bar. The image has to be 30 rows high times the scale, because titleRow is
    // laid out for rows 0 to 29.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, titlePixel(x / g_pixelScale + xOffset, y / g_pixelScale));
}

QImage drawTitleTexture()
{
    QImage image(70, 30, QImage::Format_RGB888);
    fillTitleTexture(image, 0);
    return image;
}

enum class TitleGlyph { Menu, Minimize, Maximize, Restore, Close };

QImage drawTitleButton(TitleGlyph glyph, bool over)
{
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    // Starts from the bar's own texture, so a button that is not pointed at has the same rows of
    // colour as the bar around it.
    fillTitleTexture(image, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (over) {
        QLinearGradient hover(0, 3, 0, 27);
        if (glyph == TitleGlyph::Close) {
            hover.setColorAt(0.0, QColor(0xf0, 0x5a, 0x3c));
            hover.setColorAt(1.0, QColor(0xa8, 0x12, 0x08));
        } else {
            hover.setColorAt(0.0, QColor(0xd2, 0x52, 0x40));
            hover.setColorAt(1.0, QColor(0x86, 0x18, 0x10));
        }
        p.setPen(QPen(QColor(0xff, 0xc0, 0xa8, 150), 1));
        p.setBrush(hover);
        p.drawRoundedRect(QRectF(3.5, 3.5, 23, 23), 3, 3);
    }
    const QColor light = over ? QColor(0xff, 0xff, 0xff) : QColor(0xf4, 0xe0, 0xc8);
    const QColor shade(0x28, 0x00, 0x00, 190);
    // Draws a glyph twice, first in the dark shade one pixel lower, then in its own colour. Shapes
    // therefore take the colour as an argument, and set whatever pen or brush they need on each
    // call.
    auto draw = [&](const std::function<void(const QColor&)>& shape) {
        p.save();
        p.translate(0, 1);
        shape(shade);
        p.restore();
        shape(light);
    };
    switch (glyph) {
    case TitleGlyph::Menu:
        draw([&](const QColor& c) {
            QPainterPath tri;
            tri.moveTo(10, 12);
            tri.lineTo(20, 12);
            tri.lineTo(15, 18);
            tri.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPath(tri);
        });
        break;
    case TitleGlyph::Minimize: draw([&](const QColor& c) { p.fillRect(QRectF(10, 18, 10, 2), c); }); break;
    case TitleGlyph::Maximize:
        draw([&](const QColor& c) {
            // The window symbols are made of whole pixels. Smoothing is turned off to keep their
            // one-pixel lines crisp and on again for whatever follows.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRect(10, 10, 10, 2), c);
            p.fillRect(QRect(10, 12, 1, 8), c);
            p.fillRect(QRect(19, 12, 1, 8), c);
            p.fillRect(QRect(10, 19, 10, 1), c);
            p.setRenderHint(QPainter::Antialiasing, true);
        });
        break;
    case TitleGlyph::Restore:
        draw([&](const QColor& c) {
            p.setRenderHint(QPainter::Antialiasing, false);
            // back window
            p.fillRect(QRect(12, 8, 9, 2), c);
            p.fillRect(QRect(20, 10, 1, 7), c);
            // Just the visible parts of the back window are drawn, so nothing needs erasing. Its
            // left side stops at row 11, above the front window's top at row 12, and its bottom
            // edge begins at column 18, next to the front window's last column, 17.
            p.fillRect(QRect(12, 10, 1, 2), c);
            p.fillRect(QRect(18, 16, 2, 1), c);
            // front window
            p.fillRect(QRect(9, 12, 9, 2), c);
            p.fillRect(QRect(9, 14, 1, 7), c);
            p.fillRect(QRect(17, 14, 1, 7), c);
            p.fillRect(QRect(9, 20, 9, 1), c);
            p.setRenderHint(QPainter::Antialiasing, true);
        });
        break;
    case TitleGlyph::Close:
        draw([&](const QColor& c) {
            p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10.5, 10.5), QPointF(19.5, 19.5));
            p.drawLine(QPointF(19.5, 10.5), QPointF(10.5, 19.5));
        });
        break;
    }
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

// Emblem: a shield with a gold rim, a crescent and a stylised V; drawn in a 256-unit box.
void drawEmblem(QPainter& p, double size)
{
    p.save();
    p.scale(size / 256.0, size / 256.0);
    // Small emblems drop detail and use heavier lines. Sizes 16 and 22 count as tiny, 24 to 32 and
    // the logo's 26 as small. The test takes the size before the painter's scale, so the large
    // logo has the same design as the normal one.
    const bool tiny = size < 24;
    const bool small = size < 40;
    QPainterPath shield;
    shield.moveTo(128, 16);
    shield.cubicTo(170, 34, 206, 36, 238, 30);
    shield.cubicTo(242, 120, 214, 194, 128, 244);
    shield.cubicTo(42, 194, 14, 120, 18, 30);
    shield.cubicTo(50, 36, 86, 34, 128, 16);
    shield.closeSubpath();
    // The width is in units of 256, so it has to grow as the emblem shrinks: 30 units make about
    // 1.9 pixels at size 16, while 16 would make just 1.
    const double rim = tiny ? 30 : small ? 22 : 16;
    // The same outline is stroked wider in dark first, which leaves an edge of 4 or 5 units
    // outside the gold rim.
    p.setPen(QPen(QColor(0x24, 0x0c, 0x02), rim + (tiny ? 10 : 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shield);
    QRadialGradient field(QPointF(110, 90), 170);
    field.setColorAt(0.0, QColor(0xb8, 0x26, 0x1a));
    field.setColorAt(0.6, QColor(0x72, 0x0c, 0x08));
    field.setColorAt(1.0, QColor(0x38, 0x04, 0x03));
    p.setBrush(field);
    p.setPen(QPen(goldBrush(QPointF(0, 0), QPointF(90, 140)), rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shield);
    if (!small) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xf0, 0xc8, 0x70, 170), 3));
        QTransform inset;
        inset.translate(128, 128);
        // A copy of the shield at 84 percent gives the inner line. The point (128, 122) is what
        // lands on (128, 128), so the copy sits slightly low in the shield.
        inset.scale(0.84, 0.84);
        inset.translate(-128, -122);
        p.drawPath(inset.map(shield));
    }
    if (!tiny) {
        QPainterPath crescent;
        crescent.addEllipse(QPointF(128, 62), 22, 22);
        QPainterPath bite;
        // The disc cut away lies 12 higher than the moon, so the horns point up and the sickle is
        // thickest, 14 units, at the bottom.
        bite.addEllipse(QPointF(128, 50), 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(goldTextBrush(40, 86, true));
        p.drawPath(crescent.subtracted(bite));
    }
    QPainterPath v;
    // The tiny V has broad plain strokes and is taller, from 58 to 206. The other has short serifs
    // at the top of each arm, which would blur at that size. The gradient below follows the height
    // of the one chosen.
    if (tiny) {
        v.moveTo(50, 58);
        v.lineTo(106, 58);
        v.lineTo(128, 140);
        v.lineTo(150, 58);
        v.lineTo(206, 58);
        v.lineTo(146, 206);
        v.lineTo(110, 206);
    } else {
        v.moveTo(56, 92);
        v.lineTo(104, 92);
        v.lineTo(104, 100);
        v.lineTo(96, 100);
        v.lineTo(130, 178);
        v.lineTo(162, 100);
        v.lineTo(152, 100);
        v.lineTo(152, 92);
        v.lineTo(200, 92);
        v.lineTo(200, 100);
        v.lineTo(190, 100);
        v.lineTo(136, 214);
        v.lineTo(120, 214);
        v.lineTo(66, 100);
        v.lineTo(56, 100);
    }
    v.closeSubpath();
    p.setPen(QPen(QColor(0x2a, 0x0a, 0x02), tiny ? 12 : small ? 8 : 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(goldTextBrush(tiny ? 58 : 92, tiny ? 206 : 214, false));
    p.drawPath(v);
    p.restore();
}

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawEmblem(p, size);
    p.end();
    return image;
}

QImage drawLogo()
{
    QImage image(148 * g_pixelScale, 30 * g_pixelScale, QImage::Format_ARGB32_Premultiplied);
    // The texture is filled by device pixel, before the painter and its scale come in, and makes
    // the logo continue the title bar.
    fillTitleTexture(image, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(g_pixelScale, g_pixelScale);
    p.save();
    p.translate(5, 2);
    drawEmblem(p, 26);
    p.restore();
    const QFont latin = makeFont(kSerif, 20, true);
    QPainterPath name;
    name.addText(35, 22, latin, QStringLiteral("Velmora"));
    drawGlow(p, name, QColor(0x20, 0x00, 0x00, 200), 1, 2);
    fillEngravedText(p, name, goldTextBrush(7, 23, false), QColor(0x2a, 0x04, 0x02), 2);
    // A short rule with a jewel closes the name off before the title plate begins.
    const double end = 35 + name.boundingRect().width() + 5;
    // The width of the name depends on the font, so the rule and its jewel start from where the
    // name ends and are held back at 130 and 132. A name ending the rule's start at 100 gives a
    // rule to 120 and a jewel at 122.
    p.setPen(QPen(goldBrush(QPointF(end, 0), QPointF(end + 20, 0)), 1.2));
    p.drawLine(QPointF(end, 15.5), QPointF(std::min(end + 20, 130.0), 15.5));
    p.setPen(Qt::NoPen);
    p.setBrush(goldTextBrush(11, 20, true));
    p.drawPath(diamond(QPointF(std::min(end + 22, 132.0), 15.5), 3, 3.5));
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The darker plate behind the page title; every column is the same, since it gets stretched.
QImage drawTitleStrip()
{
    QImage image(9, 30, QImage::Format_RGB32);
    // Rows 0 and 29 repeat the colours titleRow gives them, so the bar's top and bottom lines run
    // on across the plate. Between the dark edge lines the gradient goes from 0 at row 3 to 1 at
    // row 26.
    for (int y = 0; y < 30; ++y) {
        QColor c;
        if (y == 0)
            c = QColor(0xd8, 0x6a, 0x5c);
        else if (y == 1 || y == 2)
            c = QColor(0x24, 0x02, 0x02);
        else if (y == 27)
            c = QColor(0x24, 0x02, 0x02);
        else if (y == 28)
            c = QColor(0x8a, 0x2e, 0x24);
        else if (y == 29)
            c = QColor(0x30, 0x02, 0x02);
        else
            c = mix(QColor(0x3a, 0x05, 0x04), QColor(0x5a, 0x0a, 0x08), (y - 3) / 23.0);
        for (int x = 0; x < 9; ++x)
            image.setPixelColor(x, y, c);
    }
    return image;
}

// ---------------------------------------------------------------------------------------------

bool save(const QImage& image, const QDir& dir, const QString& name, const char* format)
{
    const QString path = dir.filePath(name);
    // Names such as launcher/close_over.bmp include a folder, which QImage::save does not create.
    // The result is not looked at, since a folder that cannot be made shows up as a failed save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(name));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Needed for fonts to work. It also removes the options it knows, such as -platform, from argc
    // and argv, which is why the arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Combined with &= below, which still calls save after an earlier failure. One run therefore
    // reports each file that cannot be written, and the exit code is 1 if there was any.
    bool ok = true;

    ok &= save(drawBackground(), out, QStringLiteral("launcher/background.png"), "PNG");
    // The largest pictures drawn again at twice the pixels for scaled screens;
    // the launcher's shape still comes from its 1x background.
    g_pixelScale = 2;
    ok &= save(drawBackground(), out, QStringLiteral("launcher/background@2x.png"), "PNG");
    ok &= save(drawLogo(), out, QStringLiteral("game/logo@2x.png"), "PNG");
    // Must be back at 1 before the rest is drawn. Those pictures have fixed 1x sizes, so with 2
    // left in place the title pieces would show half of their texture rows and the glows would be
    // twice as wide.
    g_pixelScale = 1;

    const QImage closeNormal = drawLauncherClose(false);
    ok &= save(closeNormal, out, QStringLiteral("launcher/close_normal.bmp"), "BMP");
    ok &= save(drawLauncherClose(true), out, QStringLiteral("launcher/close_over.bmp"), "BMP");
    ok &= save(closeNormal, out, QStringLiteral("launcher/close_down.bmp"), "BMP");

    const struct {
        const char* name;
        QString label;
        LinkIcon icon;
    } links[] = {
        {"site", QStringLiteral("官方网站"), LinkIcon::Site},
        {"topup", QStringLiteral("快速充值"), LinkIcon::TopUp},
        {"service", QStringLiteral("客服中心"), LinkIcon::Service},
        {"forum", QStringLiteral("游戏论坛"), LinkIcon::Forum},
    };
    for (const auto& link : links) {
        // The names become file names that the paths in resources/Pictures.h repeat, so renaming
        // one means changing it there too.
        const QString base = QStringLiteral("launcher/") + QLatin1String(link.name);
        const QImage normal = drawLinkButton(link.label, link.icon, false);
        ok &= save(normal, out, base + QStringLiteral("_normal.bmp"), "BMP");
        ok &= save(drawLinkButton(link.label, link.icon, true), out, base + QStringLiteral("_over.bmp"), "BMP");
        ok &= save(normal, out, base + QStringLiteral("_down.bmp"), "BMP");
    }

    ok &= save(drawLogo(), out, QStringLiteral("game/logo.png"), "PNG");
    ok &= save(drawTitleStrip(), out, QStringLiteral("game/strip.png"), "PNG");
    ok &= save(drawTitleTexture(), out, QStringLiteral("game/titlebar.bmp"), "BMP");
    const struct {
        const char* name;
        TitleGlyph glyph;
    } buttons[] = {
        {"menu", TitleGlyph::Menu},       {"minimize", TitleGlyph::Minimize}, {"maximize", TitleGlyph::Maximize},
        {"restore", TitleGlyph::Restore}, {"close", TitleGlyph::Close},
    };
    for (const auto& button : buttons) {
        // The close button of the game window is kept apart from the launcher's by its folder
        // alone: both are called close_normal.bmp, close_over.bmp and close_down.bmp.
        const QString base = QStringLiteral("game/") + QLatin1String(button.name);
        const QImage normal = drawTitleButton(button.glyph, false);
        ok &= save(normal, out, base + QStringLiteral("_normal.bmp"), "BMP");
        ok &= save(drawTitleButton(button.glyph, true), out, base + QStringLiteral("_over.bmp"), "BMP");
        ok &= save(normal, out, base + QStringLiteral("_down.bmp"), "BMP");
    }

    ok &= save(drawIcon(256), out, QStringLiteral("app/icon.png"), "PNG");
    // The window icons, and with icon.png the sizes a desktop's icon theme looks for.
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        ok &= save(drawIcon(size), out, QStringLiteral("app/icon_%1.png").arg(size), "PNG");
    // The same drawing as app/icon_16.png, saved again under the path the tray icon is read from.
    ok &= save(drawIcon(16), out, QStringLiteral("game/tray.png"), "PNG");
    return ok ? 0 : 1;
}
