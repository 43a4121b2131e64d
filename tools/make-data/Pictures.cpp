// The interface pictures: shapes given by their signed distance (in pixels,
// negative inside), each laid over the picture with a one-pixel soft edge.
#include "Pictures.h"
#include <algorithm>
#include <cmath>
#include <map>

namespace Pictures
{
namespace
{
struct Point
{
    float x, y;
};
// Takes pixel coordinates, not unit ones, so painters convert with P and L before they build a
// shape. The builders below capture their arguments by value, so a shape outlives the call that
// made it and can be nested in others.
typedef std::function<float(float x, float y)> Shape;

// The picture being drawn, in pixel coordinates from the foot left corner;
// every painter draws in a square of side `s` centred in the picture.
struct Canvas
{
    Picture picture;
    // Side and lower left corner of the centred square. A 200 by 100 picture gives s = 100, ox =
    // 50, oy = 0, so P(0.5, 0.5) is the pixel point (100, 50).
    float s = 0, ox = 0, oy = 0;

    // Expects a positive width and height; Paint turns other sizes away before it makes a canvas.
    Canvas(int width, int height)
    {
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(size_t(width) * size_t(height), Pixel());
        s = float(std::min(width, height));
        ox = (float(width) - s) * 0.5f;
        oy = (float(height) - s) * 0.5f;
    }
    // A point of the unit square (0..1 both ways) in pixels.
    Point P(float u, float v) const { return Point{ox + u * s, oy + v * s}; }
    // A length of the unit square in pixels. Unlike P it adds no offset, so it suits radii, half
    // widths and rims but not positions.
    float L(float u) const { return u * s; }

    // Lays the colour over the picture where the shape (grown by `grow`
    // pixels) covers it.
    void Fill(const Shape& shape, Pixel ink, float grow = 0.0f)
    {
        // The shape is evaluated at every pixel of the picture, however small it is, so the cost
        // grows with the picture's area and with how many shapes are nested in it.
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                // Samples at the pixel's centre. Taking `grow` off the distance moves the outline
                // outwards by that many pixels.
                const float d = shape(float(x) + 0.5f, float(y) + 0.5f) - grow;
                // Turns distance into coverage over one pixel: d = -0.5 gives 1, d = 0 gives 0.5,
                // d = 0.5 gives 0. The ink's own alpha then scales it, so an ink with alpha 160
                // covers at most about 0.63.
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f) * (float(ink.a) / 255.0f);
                // Besides saving work, this keeps alpha above zero for the division in mix.
                if (cover <= 0.0f)
                    continue;
                Pixel& p = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
                const float below = float(p.a) / 255.0f;
                // Colours are stored without alpha multiplied in, so mix weights both layers by
                // their alpha and divides by the result. Half coverage of 200 over an opaque 100
                // gives 150; over a fully clear pixel the colour stays 200 and only the alpha
                // drops, to 128, so soft edges take no tint from what lies under them.
                const float alpha = cover + below * (1.0f - cover);
                auto mix = [&](uint8_t top, uint8_t under) {
                    return uint8_t(std::lround((float(top) * cover + float(under) * below * (1.0f - cover)) / alpha));
                };
                p = Ink(mix(ink.r, p.r), mix(ink.g, p.g), mix(ink.b, p.b), uint8_t(std::lround(alpha * 255.0f)));
            }
    }
    // The shape with a dark rim around it.
    void Outlined(const Shape& shape, Pixel ink, Pixel rim, float width)
    {
        // The rim is the whole shape grown by `width` and filled first; the ink then covers all
        // but the border. With a translucent ink the rim colour would show through the middle.
        Fill(shape, rim, width);
        Fill(shape, ink);
    }
};

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

Shape Disc(Point c, float r)
{
    return [=](float x, float y) { return Length(x - c.x, y - c.y) - r; };
}
Shape Ring(Point c, float r, float half)
{
    // The distance to the circle's line, less `half`: the band is 2 * half wide and reaches from r
    // - half to r + half.
    return [=](float x, float y) { return std::fabs(Length(x - c.x, y - c.y) - r) - half; };
}
// A box from a to b with rounded corners of radius r.
Shape Box(Point a, Point b, float r = 0.0f)
{
    const Point c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    // The half size is reduced by r here and the radius is added back in the distance, so rounding
    // does not push the box past a and b. fabs lets the two corners come in either order. r should
    // not exceed half the shorter side, or the half size turns negative.
    const Point h{std::fabs(b.x - a.x) * 0.5f - r, std::fabs(b.y - a.y) * 0.5f - r};
    return [=](float x, float y) {
        const float qx = std::fabs(x - c.x) - h.x, qy = std::fabs(y - c.y) - h.y;
        // Outside the inner box the first term is the distance to its nearest edge or corner;
        // inside it that term is 0 and the second gives the negative distance to the nearest side.
        return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    };
}
// A stroke from a to b of half width r with round ends.
Shape Line(Point a, Point b, float r)
{
    return [=](float x, float y) {
        const float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
        // The nearest place on the stroke, as a part of its length. Clamping makes the round ends:
        // from (0,0) to (10,0), the point (15,0) gives 1.5, held at 1, so it is measured from b as
        // 5 - r. The lower bound on the divisor lets a stroke of no length act as a disc.
        const float t = std::clamp((px * bx + py * by) / std::max(bx * bx + by * by, 1e-6f), 0.0f, 1.0f);
        return Length(px - bx * t, py - by * t) - r;
    };
}
// A polygon (either winding), by its corners.
Shape Polygon(std::vector<Point> points)
{
    return [=](float x, float y) {
        // The size is the distance to the nearest edge and the sign comes from the crossing test.
        // With no corners the loop does not run and 1e9 is returned, which covers nothing.
        float d = 1e9f;
        bool inside = false;
        // j trails i by one and starts at the last corner, so the closing edge is included and
        // callers need not repeat the first point.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        {
            const Point a = points[j], b = points[i];
            const float ex = b.x - a.x, ey = b.y - a.y, wx = x - a.x, wy = y - a.y;
            const float t = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-6f), 0.0f, 1.0f);
            d = std::min(d, Length(wx - ex * t, wy - ey * t));
            // Counts the edges crossed to the right of the point; an odd count means inside. In a
            // square from (0,0) to (4,4) the point (2,2) crosses only the side at x = 4. The first
            // test passes only when the edge's ends lie on different sides of y, so the division
            // cannot be by zero.
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * ex)
                inside = !inside;
        }
        return inside ? -d : d;
    };
}
// The part of the first shape outside the second.
Shape Minus(Shape a, Shape b)
{
    // Negating b swaps its inside and outside, and max keeps what lies inside both. Beyond a cut
    // corner the result can be less than the true distance, so a grown rim may come out sharp
    // there instead of round.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Shape Union(Shape a, Shape b)
{
    // The smaller distance is negative as soon as either shape holds the point, so parts may
    // overlap freely without being painted twice.
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

// A five-pointed star of outer radius r.
Shape Star(Point c, float r)
{
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i)
    {
        // Starts a quarter turn up, so the first point stands straight above the centre, then
        // steps 36 degrees. Even corners lie at r and odd ones at 0.45 r: with r = 100 the first
        // is 100 above the centre and the next is 45 away at 126 degrees.
        const float angle = 1.5707963f + float(i) * 0.62831853f;
        const float radius = i % 2 == 0 ? r : r * 0.45f;
        points.push_back(Point{c.x + std::cos(angle) * radius, c.y + std::sin(angle) * radius});
    }
    return Polygon(points);
}

Pixel Shade(Pixel p, float by)
{
    // Multiplies the colour and leaves alpha alone; 200 by 0.5 becomes 100. The clamp keeps
    // factors above 1 from wrapping round in a byte.
    auto f = [&](uint8_t c) { return uint8_t(std::clamp(float(c) * by, 0.0f, 255.0f)); };
    return Ink(f(p.r), f(p.g), f(p.b), p.a);
}
Pixel Lighter(Pixel p, float by)
{
    // Moves each channel the part `by` of its way to 255: 155 by 0.5 becomes 205. There is no
    // clamp, so `by` has to stay within 0 to 1.
    auto f = [&](uint8_t c) { return uint8_t(float(c) + (255.0f - float(c)) * by); };
    return Ink(f(p.r), f(p.g), f(p.b), p.a);
}
// An "off" colour: greyed and dimmed.
Pixel Dimmed(Pixel p)
{
    // Each channel becomes one third itself and two thirds grey, then 55 percent of that. The
    // inner divisions are whole-number ones: (250, 205, 60) has grey 171 and ends as (108, 100,
    // 73).
    const uint8_t grey = uint8_t((int(p.r) + int(p.g) + int(p.b)) / 3);
    return Ink(uint8_t((p.r + grey * 2) / 3 * 0.55f), uint8_t((p.g + grey * 2) / 3 * 0.55f),
               uint8_t((p.b + grey * 2) / 3 * 0.55f), p.a);
}

const Pixel kRim = Ink(30, 35, 50);
const Pixel kWhite = Ink(250, 250, 252);
const Pixel kDark = Ink(35, 40, 55);

// The round face of a toggle or a button: a disc in the ink with a rim.
void Face(Canvas& c, Pixel ink)
{
    // Disc and rim reach 0.48 of the side from the centre, which leaves room for the soft edge
    // inside the picture. The face is opaque wherever the ink is, so painters call this before
    // they draw their mark.
    c.Outlined(Disc(c.P(0.5f, 0.5f), c.L(0.44f)), ink, kRim, c.L(0.04f));
    c.Fill(Ring(c.P(0.5f, 0.5f), c.L(0.40f), c.L(0.012f)), Lighter(ink, 0.45f));
}
// A red stroke across the face: the switch is off.
void Struck(Canvas& c)
{
    // The wider dark stroke goes first and leaves an edge around the red one. Callers draw this
    // last so that it lies over the mark.
    c.Fill(Line(c.P(0.2f, 0.2f), c.P(0.8f, 0.8f), c.L(0.05f)), kRim, c.L(0.025f));
    c.Fill(Line(c.P(0.2f, 0.2f), c.P(0.8f, 0.8f), c.L(0.05f)), Ink(220, 50, 40));
}

void PaintPause(Canvas& c, const Request& r)
{
    // Here `on` picks between two signs and the off face is a fixed light grey, not the dimmed ink
    // most other faces use.
    Face(c, r.on ? r.ink : Ink(215, 220, 230));
    if (r.on) // paused: the sign to go on
        c.Fill(Polygon({c.P(0.38f, 0.28f), c.P(0.38f, 0.72f), c.P(0.74f, 0.5f)}), kDark);
    else
    {
        c.Fill(Box(c.P(0.33f, 0.27f), c.P(0.44f, 0.73f), c.L(0.02f)), kDark);
        c.Fill(Box(c.P(0.56f, 0.27f), c.P(0.67f, 0.73f), c.L(0.02f)), kDark);
    }
}

void PaintWarning(Canvas& c, const Request& r)
{
    // The corners leave room for the rim: the top at 0.93 grows by 0.05 to 0.98, and the foot at
    // 0.1 goes down to 0.05.
    const Shape sign = Polygon({c.P(0.5f, 0.93f), c.P(0.06f, 0.1f), c.P(0.94f, 0.1f)});
    c.Fill(sign, kRim, c.L(0.05f));
    c.Fill(sign, r.ink);
    // True for a bright ink, which gets the dark mark; other inks get the white one. Red and green
    // decide alone: (250, 205, 60) sums to 455 and takes the dark mark, (220, 50, 40) sums to 270
    // and takes the white one.
    const bool darkInk = int(r.ink.r) + int(r.ink.g) > 360;
    const Pixel mark = darkInk ? kDark : kWhite;
    // The stroke's round end stops at 0.325 and the dot's top is at 0.30, so a gap of 0.025 keeps
    // the two parts of the exclamation mark apart.
    c.Fill(Line(c.P(0.5f, 0.66f), c.P(0.5f, 0.38f), c.L(0.055f)), mark);
    c.Fill(Disc(c.P(0.5f, 0.24f), c.L(0.06f)), mark);
}

// A medal on a ribbon: the rank's emblem and badge.
void PaintMedal(Canvas& c, const Request& r)
{
    const Pixel ribbon = Ink(200, 50, 60), ribbonLight = Ink(60, 90, 200);
    // The two ribbons mirror each other and cross, the second lying over the first. Their lower
    // ends, at 0.45 to 0.5, are hidden by the disc drawn after them, whose top is at 0.68.
    c.Outlined(Polygon({c.P(0.22f, 0.98f), c.P(0.40f, 0.98f), c.P(0.58f, 0.5f), c.P(0.42f, 0.45f)}), ribbon, kRim, c.L(0.02f));
    c.Outlined(Polygon({c.P(0.78f, 0.98f), c.P(0.60f, 0.98f), c.P(0.42f, 0.5f), c.P(0.58f, 0.45f)}), ribbonLight, kRim,
               c.L(0.02f));
    c.Outlined(Disc(c.P(0.5f, 0.36f), c.L(0.32f)), r.ink, kRim, c.L(0.03f));
    c.Fill(Ring(c.P(0.5f, 0.36f), c.L(0.25f), c.L(0.02f)), Shade(r.ink, 0.7f));
    c.Fill(Star(c.P(0.5f, 0.36f), c.L(0.17f)), Lighter(r.ink, 0.6f));
}

void PaintStar(Canvas& c, const Request& r)
{
    // The centre sits below the middle because the star reaches further up than down. Its top with
    // the rim comes to 0.47 + 0.47 + 0.04 = 0.98; centred at 0.5 it would be cut off at 1.01.
    const Shape star = Star(c.P(0.5f, 0.47f), c.L(0.47f));
    if (r.on)
    {
        c.Outlined(star, r.ink, kRim, c.L(0.04f));
        c.Fill(Star(c.P(0.5f, 0.47f), c.L(0.22f)), Lighter(r.ink, 0.5f));
    }
    else
    {
        c.Outlined(star, Dimmed(r.ink), kRim, c.L(0.04f));
    }
}

void PaintCoin(Canvas& c, const Request& r)
{
    // The rim is a dark shade of the ink itself, not kRim, so the coin keeps one hue.
    c.Outlined(Disc(c.P(0.5f, 0.5f), c.L(0.44f)), r.ink, Shade(r.ink, 0.45f), c.L(0.05f));
    c.Fill(Ring(c.P(0.5f, 0.5f), c.L(0.32f), c.L(0.035f)), Shade(r.ink, 0.7f));
    c.Fill(Box(c.P(0.44f, 0.3f), c.P(0.56f, 0.7f), c.L(0.03f)), Shade(r.ink, 0.7f));
    c.Fill(Disc(c.P(0.36f, 0.64f), c.L(0.06f)), Lighter(r.ink, 0.7f));
}

void PaintTrophy(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel gold = r.on ? Ink(250, 205, 60) : Ink(150, 140, 110);
    // The box removes the disc's upper half and leaves a bowl below 0.62; the second box sets
    // straight walls of the same width, 0.3 to 0.7, on top of it.
    const Shape cup = Union(Minus(Disc(c.P(0.5f, 0.62f), c.L(0.2f)), Box(c.P(0.2f, 0.62f), c.P(0.8f, 0.95f))),
                            Box(c.P(0.3f, 0.62f), c.P(0.7f, 0.74f)));
    const Shape handles = Union(Ring(c.P(0.3f, 0.64f), c.L(0.07f), c.L(0.022f)), Ring(c.P(0.7f, 0.64f), c.L(0.07f), c.L(0.022f)));
    const Shape foot = Union(Box(c.P(0.46f, 0.3f), c.P(0.54f, 0.45f)), Box(c.P(0.36f, 0.22f), c.P(0.64f, 0.3f), c.L(0.02f)));
    // The parts are joined before they are filled so that the rim follows the outer outline only.
    // Filled one by one, each part would draw its rim across its neighbour.
    const Shape all = Union(Union(cup, handles), foot);
    c.Fill(all, kRim, c.L(0.025f));
    c.Fill(all, gold);
}

void PaintQuestion(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel mark = r.on ? kWhite : Ink(190, 190, 195);
    // Cutting the lower left quarter out of the ring leaves the hook. It ends at the ring's lowest
    // point, 0.6 - 0.13 = 0.47, which is where the stem starts.
    const Shape hook = Minus(Ring(c.P(0.5f, 0.6f), c.L(0.13f), c.L(0.05f)), Box(c.P(0.2f, 0.4f), c.P(0.5f, 0.6f)));
    const Shape stem = Line(c.P(0.5f, 0.47f), c.P(0.5f, 0.39f), c.L(0.05f));
    c.Fill(Union(hook, stem), mark);
    c.Fill(Disc(c.P(0.5f, 0.26f), c.L(0.055f)), mark);
}

void PaintNote(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel mark = r.on ? kWhite : Ink(190, 190, 195);
    // The right head is 0.06 higher than the left, and the stems and the beam rise by the same
    // amount; move them together.
    const Shape heads = Union(Disc(c.P(0.36f, 0.32f), c.L(0.08f)), Disc(c.P(0.64f, 0.38f), c.L(0.08f)));
    const Shape stems = Union(Box(c.P(0.405f, 0.32f), c.P(0.445f, 0.72f)), Box(c.P(0.685f, 0.38f), c.P(0.725f, 0.78f)));
    const Shape beam = Polygon({c.P(0.405f, 0.66f), c.P(0.725f, 0.72f), c.P(0.725f, 0.80f), c.P(0.405f, 0.74f)});
    c.Fill(Union(Union(heads, stems), beam), mark);
    if (!r.on)
        Struck(c);
}

void PaintSpeaker(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel mark = r.on ? kWhite : Ink(190, 190, 195);
    c.Fill(Polygon({c.P(0.22f, 0.42f), c.P(0.34f, 0.42f), c.P(0.5f, 0.28f), c.P(0.5f, 0.72f), c.P(0.34f, 0.58f),
                    c.P(0.22f, 0.58f)}),
           mark);
    if (r.on)
    {
        const Shape right = Box(c.P(0.5f, 0.0f), c.P(1.0f, 1.0f));
        const Shape waves = Union(Ring(c.P(0.5f, 0.5f), c.L(0.12f), c.L(0.025f)), Ring(c.P(0.5f, 0.5f), c.L(0.22f), c.L(0.025f)));
        // The larger distance keeps only the rings' right half. Adding 1 shrinks the half-plane
        // box by one pixel, so the waves start just clear of the cone's flat edge at 0.5.
        c.Fill([=](float x, float y) { return std::max(waves(x, y), right(x, y) + 1.0f); }, mark);
    }
    else
        Struck(c);
}

void PaintGear(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel mark = r.on ? kWhite : Ink(190, 190, 195);
    Shape gear = Disc(c.P(0.5f, 0.5f), c.L(0.2f));
    // Eight teeth, 45 degrees apart. Each starts at 0.16, inside the disc of 0.2, so it joins
    // without a gap, and ends at 0.27 + 0.05 = 0.32, inside the face's light ring at 0.40.
    for (int i = 0; i < 8; ++i)
    {
        const float a = float(i) * 0.78539816f;
        const float dx = std::cos(a), dy = std::sin(a);
        gear = Union(gear, Line(c.P(0.5f + dx * 0.16f, 0.5f + dy * 0.16f), c.P(0.5f + dx * 0.27f, 0.5f + dy * 0.27f), c.L(0.05f)));
    }
    // The hole is cut after the teeth are joined, so it goes through the finished gear.
    c.Fill(Minus(gear, Disc(c.P(0.5f, 0.5f), c.L(0.08f))), mark);
}

void PaintChevrons(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel mark = r.on ? kWhite : Ink(190, 190, 195);
    // Each value is the height of a chevron's feet; its tip is 0.16 higher. The tips at 0.46 and
    // 0.64 leave the star at 0.77 free.
    for (float v : {0.30f, 0.48f})
        c.Fill(Union(Line(c.P(0.3f, v), c.P(0.5f, v + 0.16f), c.L(0.05f)), Line(c.P(0.5f, v + 0.16f), c.P(0.7f, v), c.L(0.05f))),
               mark);
    c.Fill(Star(c.P(0.5f, 0.77f), c.L(0.09f)), mark);
}

void PaintGlobe(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel mark = r.on ? kWhite : Ink(190, 190, 195);
    const Point centre = c.P(0.5f, 0.5f);
    const float radius = c.L(0.25f), half = c.L(0.022f);
    // Stretching x by 2.2 before measuring turns the circle into an upright ellipse, 0.25 / 2.2 or
    // about 0.11 of the side in half width. Dividing the distance by 2.2 again gives the line its
    // proper thickness at the sides; at the poles it comes out thicker.
    const Shape meridian = [=](float x, float y) {
        const float dx = (x - centre.x) * 2.2f;
        return std::fabs(Length(dx, y - centre.y) - radius) / 2.2f - half;
    };
    const Shape inside = Disc(centre, radius);
    Shape lines = Union(Ring(centre, radius, half), meridian);
    // The equator, and the upright line after it, are endless bands; the larger distance with the
    // disc cuts them off at the globe's edge.
    lines = Union(lines, [=](float x, float y) { return std::max(std::fabs(y - centre.y) - half, inside(x, y)); });
    lines = Union(lines, [=](float x, float y) { return std::max(std::fabs(x - centre.x) - half, inside(x, y)); });
    c.Fill(lines, mark);
}

// A skier going down to the right: skis, legs, body, arms and a head.
void Skier(Canvas& c, Point at, float size, float tilt, Pixel jacket)
{
    // Maps the skier's own coordinates to pixels: (0.5, 0) lands on `at`, the point under the
    // feet, and everything turns around it. y runs upwards, so a negative tilt lowers the right
    // end of the skis. With size 100 and no tilt, (1.0, 0.03) lands 50 right of `at` and 3 above
    // it.
    auto P = [&](float u, float v) {
        const float cu = std::cos(tilt), su = std::sin(tilt);
        const float x = (u - 0.5f) * size, y = v * size;
        return Point{at.x + x * cu - y * su, at.y + x * su + y * cu};
    };
    const float w = size;
    const Pixel trousers = Ink(40, 50, 90), skin = Ink(240, 200, 160), ski = Ink(30, 30, 40);
    // Later parts cover earlier ones: skis, legs, body, arm, pole, head and last the cap over the
    // head.
    c.Fill(Line(P(0.05f, 0.03f), P(1.0f, 0.03f), w * 0.025f), ski);
    c.Fill(Line(P(0.42f, 0.06f), P(0.5f, 0.32f), w * 0.06f), trousers);
    c.Fill(Line(P(0.62f, 0.06f), P(0.5f, 0.32f), w * 0.06f), trousers);
    c.Fill(Line(P(0.5f, 0.34f), P(0.58f, 0.66f), w * 0.1f), jacket);
    c.Fill(Line(P(0.57f, 0.6f), P(0.82f, 0.42f), w * 0.04f), jacket);
    c.Fill(Line(P(0.82f, 0.42f), P(0.9f, 0.04f), w * 0.015f), ski);
    c.Fill(Disc(P(0.62f, 0.82f), w * 0.09f), skin);
    c.Fill(Box(P(0.53f, 0.86f), P(0.71f, 0.93f), w * 0.03f), jacket);
}

// The shape cut to the frame.
Shape Within(Shape s, Shape frame)
{
    return [=](float x, float y) { return std::max(s(x, y), frame(x, y)); };
}
// The picture's rounded frame: its inside, clear of the edge.
Shape Frame(const Canvas& c)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    // The margins follow width and height separately, 4 and 2 pixels in a 200 by 100 picture,
    // while Card measures by the shorter side.
    return Box(Point{w * 0.02f, h * 0.02f}, Point{w * 0.98f, h * 0.98f}, h * 0.06f);
}
// A sky over a slope falling to the right from `left` to `right` (heights
// as parts of the picture's height).
void SkyAndSlope(Canvas& c, float left, float right)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    const Shape frame = Frame(c);
    c.Fill(frame, Ink(150, 200, 240));
    // The snow runs down to the picture's lower corners and is cut to the frame, so its ends need
    // no fitting. With h = 200, a left of 0.5 and a right of 0.18 the edge falls from 100 to 36.
    c.Fill(Within(Polygon({Point{0, h * left}, Point{w, h * right}, Point{w, 0}, Point{0, 0}}), frame), Ink(245, 248, 255));
}

// A frame around the whole picture, with rounded corners and a clear edge.
void Card(Canvas& c, Pixel ink)
{
    const float w = float(c.picture.width), h = float(c.picture.height), m = std::min(w, h);
    const Shape outer = Box(Point{m * 0.02f, m * 0.02f}, Point{w - m * 0.02f, h - m * 0.02f}, m * 0.06f);
    // A band from the outer box's edge to 0.03 m inside it, so 0.02 m to 0.05 m from the picture's
    // border. Painters call Card last: the band then hides the edge of Frame, as long as the
    // longer side is under about 2.5 times the shorter.
    c.Fill([=](float x, float y) { return std::fabs(outer(x, y) + m * 0.015f) - m * 0.015f; }, ink);
}

void PaintHelpJump(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    SkyAndSlope(c, 0.5f, 0.18f);
    // The jump's arc over a bump, and the skier at its top.
    const Point top{w * 0.55f, h * 0.62f};
    for (int i = 0; i < 7; ++i)
    {
        const float t = float(i) / 6.0f;
        // A half sine wave with a steady drop: the height goes from 0.42 through 0.62 at the
        // middle to 0.22 at the end. The last dot has t = 6 / 6, so both ends of the arc are
        // drawn.
        const float x = w * (0.18f + 0.6f * t), y = h * (0.42f + 0.3f * std::sin(t * 3.14159f) - 0.2f * t);
        c.Fill(Disc(Point{x, y}, h * 0.012f), Ink(90, 110, 150));
    }
    Skier(c, top, h * 0.28f, -0.25f, r.ink);
    // A finger pressing the screen: the tap that jumps.
    const Point tip{w * 0.2f, h * 0.7f};
    const Shape frame = Frame(c);
    c.Fill(Ring(tip, h * 0.07f, h * 0.01f), Ink(255, 255, 255));
    c.Fill(Ring(tip, h * 0.11f, h * 0.008f), Ink(255, 255, 255, 160));
    // The finger runs up to the picture's very top, so both fills below cut it to the frame.
    const Shape finger = Line(tip, Point{tip.x + w * 0.06f, tip.y + h * 0.3f}, h * 0.04f);
    c.Fill(Within(finger, frame), kRim, h * 0.01f);
    c.Fill(Within(finger, frame), Ink(240, 200, 160));
    Card(c, r.ink);
}

void PaintHelpFlip(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    SkyAndSlope(c, 0.45f, 0.15f);
    // A skier turned over in the air, inside a turning arrow: a flip.
    const Point centre{w * 0.5f, h * 0.62f};
    const float radius = h * 0.26f;
    // A wedge from the centre, from about 8.5 to 45 degrees, that reaches past the ring and so
    // opens it right through.
    const Shape gap = Polygon({centre, Point{centre.x + radius * 2, centre.y + radius * 0.3f},
                               Point{centre.x + radius * 2, centre.y + radius * 2}});
    c.Fill(Minus(Ring(centre, radius, h * 0.025f), gap), r.ink);
    // About 30 degrees, inside the gap. The arrowhead sits on the circle there and points up, the
    // way the ring turns; change it together with the wedge.
    const float a = 0.52f;
    const Point end{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
    c.Fill(Polygon({Point{end.x - h * 0.07f, end.y + h * 0.02f}, Point{end.x + h * 0.07f, end.y - h * 0.02f},
                    Point{end.x + h * 0.02f, end.y + h * 0.11f}}),
           r.ink);
    // Turned by about 162 degrees, the skier hangs down from its `at` point, so that point is set
    // half a skier's size above the centre to bring the body into the ring.
    Skier(c, Point{centre.x - h * 0.02f, centre.y + h * 0.12f}, h * 0.24f, 3.14159f * 0.9f, Ink(220, 40, 40));
    // And standing on the skis again after it.
    Skier(c, Point{w * 0.82f, h * 0.21f}, h * 0.18f, -0.29f, Ink(220, 40, 40));
    Card(c, r.ink);
}

void PaintMountains(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    const Shape frame = Frame(c);
    auto within = [=](Shape s) { return Within(s, frame); };
    c.Fill(frame, Ink(150, 200, 240));
    c.Fill(Disc(Point{w * 0.8f, h * 0.78f}, h * 0.09f), Ink(255, 225, 120));
    // The order gives the depth: the back mountain and its cap, then the front one over them, and
    // last the snow, whose top at 0.22 hides both feet.
    const Shape back = Polygon({Point{w * 0.05f, h * 0.2f}, Point{w * 0.33f, h * 0.78f}, Point{w * 0.6f, h * 0.2f}});
    const Shape front = Polygon({Point{w * 0.35f, h * 0.15f}, Point{w * 0.65f, h * 0.7f}, Point{w * 0.98f, h * 0.15f}});
    c.Fill(within(back), Shade(r.ink, 0.75f));
    // Shares the mountain's peak, and its lower corners lie close to the mountain's sides at that
    // height. If the mountain changes, the cap has to follow.
    c.Fill(within(Polygon({Point{w * 0.24f, h * 0.6f}, Point{w * 0.33f, h * 0.78f}, Point{w * 0.42f, h * 0.6f}})), kWhite);
    c.Fill(within(front), r.ink);
    c.Fill(within(Polygon({Point{w * 0.56f, h * 0.53f}, Point{w * 0.65f, h * 0.7f}, Point{w * 0.74f, h * 0.53f}})), kWhite);
    c.Fill(within(Box(Point{0, 0}, Point{w, h * 0.22f})), Ink(245, 248, 255));
    Card(c, Shade(r.ink, 0.6f));
}

void PaintSkierCard(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    SkyAndSlope(c, 0.45f, 0.12f);
    Skier(c, Point{w * 0.5f, h * 0.3f}, h * 0.62f, -0.32f, r.ink);
    Card(c, Shade(r.ink, 0.7f));
}

void PaintSkiers(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    SkyAndSlope(c, 0.25f, 0.25f);
    Skier(c, Point{w * 0.22f, h * 0.2f}, h * 0.5f, 0.0f, Ink(220, 40, 40));
    Skier(c, Point{w * 0.5f, h * 0.2f}, h * 0.6f, 0.0f, r.ink);
    Skier(c, Point{w * 0.78f, h * 0.2f}, h * 0.5f, 0.0f, Ink(60, 140, 220));
    Card(c, Shade(r.ink, 0.7f));
}

void PaintBolts(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    c.Fill(Frame(c), Ink(40, 50, 80));
    // Five bolts from 0.14 to 0.86 of the width, every second one a little lower. Each reaches s
    // above and below its y, so the higher ones span 0.20 to 0.84 of the height.
    for (int i = 0; i < 5; ++i)
    {
        const float x = w * (0.14f + 0.18f * float(i)), y = h * (i % 2 == 0 ? 0.52f : 0.46f), s = h * 0.32f;
        const Shape bolt = Polygon({Point{x + s * 0.1f, y + s}, Point{x - s * 0.3f, y - s * 0.05f}, Point{x, y - s * 0.05f},
                                    Point{x - s * 0.12f, y - s}, Point{x + s * 0.32f, y + s * 0.1f},
                                    Point{x + s * 0.02f, y + s * 0.1f}});
        c.Outlined(bolt, r.ink, kRim, h * 0.015f);
    }
    Card(c, Lighter(r.ink, 0.3f));
}

void PaintTrack(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height);
    SkyAndSlope(c, 0.75f, 0.1f);
    // Flags down the slope, left and right of the track.
    for (int i = 0; i < 4; ++i)
    {
        const float t = float(i) / 3.0f;
        // The flags go from 0.15 to 0.85 of the width while their feet fall from 0.66 to 0.08 of
        // the height. These numbers follow the slope set above and need changing with it.
        const float x = w * (0.15f + 0.7f * t), y = h * (0.7f - 0.58f * t) - h * 0.04f;
        const Pixel flag = i % 2 == 0 ? r.ink : Ink(220, 50, 50);
        c.Fill(Line(Point{x, y}, Point{x, y + h * 0.2f}, h * 0.012f), kDark);
        c.Fill(Polygon({Point{x, y + h * 0.2f}, Point{x + h * 0.12f, y + h * 0.15f}, Point{x, y + h * 0.1f}}), flag);
    }
    Card(c, Shade(r.ink, 0.7f));
}

void PaintArrow(Canvas& c, const Request& r, bool right)
{
    Face(c, r.ink);
    // Mirrors the arrow around the middle: the tip is at 0.7 for right and 0.3 for left. Mirroring
    // reverses the order of the corners, which Polygon accepts.
    const float d = right ? 1.0f : -1.0f;
    const Shape head = Polygon({c.P(0.5f + 0.2f * d, 0.5f), c.P(0.5f - 0.02f * d, 0.72f), c.P(0.5f - 0.02f * d, 0.28f)});
    c.Fill(Union(head, Line(c.P(0.5f - 0.22f * d, 0.5f), c.P(0.5f, 0.5f), c.L(0.06f))), kWhite);
}
void PaintArrowRight(Canvas& c, const Request& r) { PaintArrow(c, r, true); }
void PaintArrowLeft(Canvas& c, const Request& r) { PaintArrow(c, r, false); }

void PaintCross(Canvas& c, const Request& r)
{
    Face(c, r.ink);
    c.Fill(Union(Line(c.P(0.33f, 0.33f), c.P(0.67f, 0.67f), c.L(0.06f)), Line(c.P(0.33f, 0.67f), c.P(0.67f, 0.33f), c.L(0.06f))),
           kWhite);
}

void PaintCheck(Canvas& c, const Request& r)
{
    Face(c, r.ink);
    c.Fill(Union(Line(c.P(0.3f, 0.5f), c.P(0.44f, 0.34f), c.L(0.06f)), Line(c.P(0.44f, 0.34f), c.P(0.72f, 0.66f), c.L(0.06f))),
           kWhite);
}

void PaintDot(Canvas& c, const Request& r)
{
    c.Outlined(Disc(c.P(0.5f, 0.5f), c.L(0.4f)), r.ink, kRim, c.L(0.06f));
}

// A news page on a round face: a sheet with a headline and lines of text.
void PaintNews(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Pixel sheet = r.on ? kWhite : Ink(190, 190, 195), print = r.on ? kDark : Ink(110, 110, 120);
    c.Fill(Box(c.P(0.28f, 0.24f), c.P(0.72f, 0.76f), c.L(0.03f)), sheet);
    c.Fill(Box(c.P(0.34f, 0.6f), c.P(0.66f, 0.69f)), print);
    for (float v : {0.5f, 0.41f, 0.32f})
        c.Fill(Line(c.P(0.35f, v), c.P(0.65f, v), c.L(0.018f)), print);
}

// The drawer's handle: a tab with rounded corners over the whole picture,
// three bars on it (the sign of a menu that opens).
void PaintHandle(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height), m = std::min(w, h);
    // Margins and corners go by the shorter side so that they stay even in a long picture, while
    // the bars below are placed by width and height.
    const Shape tab = Box(Point{m * 0.06f, m * 0.06f}, Point{w - m * 0.06f, h - m * 0.06f}, m * 0.22f);
    c.Outlined(tab, r.ink, kRim, m * 0.04f);
    for (float v : {0.34f, 0.5f, 0.66f})
        c.Fill(Line(Point{w * 0.3f, h * v}, Point{w * 0.7f, h * v}, m * 0.045f), kWhite);
}

void PaintHeart(Canvas& c, const Request& r)
{
    // The lobes overlap on the middle line from about 0.53 to 0.71. The triangle's top edge at
    // 0.56 lies within that, so no hole is left between them, and its upper corners are hidden
    // inside the lobes.
    const Shape lobes = Union(Disc(c.P(0.32f, 0.62f), c.L(0.2f)), Disc(c.P(0.68f, 0.62f), c.L(0.2f)));
    const Shape heart = Union(lobes, Polygon({c.P(0.14f, 0.56f), c.P(0.86f, 0.56f), c.P(0.5f, 0.1f)}));
    c.Outlined(heart, r.ink, kRim, c.L(0.04f));
    c.Fill(Disc(c.P(0.3f, 0.66f), c.L(0.06f)), Lighter(r.ink, 0.6f));
}

// A lightning bolt on a round face: the boost kept in stock.
void PaintBoost(Canvas& c, const Request& r)
{
    Face(c, r.on ? r.ink : Dimmed(r.ink));
    const Shape bolt = Polygon({c.P(0.56f, 0.84f), c.P(0.3f, 0.46f), c.P(0.48f, 0.46f), c.P(0.42f, 0.16f),
                                c.P(0.72f, 0.56f), c.P(0.53f, 0.56f)});
    c.Outlined(bolt, r.on ? Ink(255, 225, 70) : Ink(170, 170, 175), kRim, c.L(0.025f));
}

// An arrow down into a tray on a round face: content still to download.
void PaintDownload(Canvas& c, const Request& r)
{
    Face(c, r.ink);
    const Shape arrow = Union(Line(c.P(0.5f, 0.75f), c.P(0.5f, 0.46f), c.L(0.06f)),
                              Polygon({c.P(0.3f, 0.5f), c.P(0.7f, 0.5f), c.P(0.5f, 0.3f)}));
    c.Fill(Union(arrow, Line(c.P(0.31f, 0.22f), c.P(0.69f, 0.22f), c.L(0.035f))), kWhite);
}

void PaintPadlock(Canvas& c, const Request& r)
{
    // Only the ring's upper half is kept. Its ends span 0.24 to 0.36 and 0.64 to 0.76, the widths
    // of the legs that carry it down.
    const Shape shackle = Minus(Ring(c.P(0.5f, 0.56f), c.L(0.2f), c.L(0.06f)), Box(c.P(0.0f, 0.0f), c.P(1.0f, 0.56f)));
    const Shape legs = Union(Box(c.P(0.24f, 0.46f), c.P(0.36f, 0.56f)), Box(c.P(0.64f, 0.46f), c.P(0.76f, 0.56f)));
    c.Fill(Union(shackle, legs), kRim, c.L(0.04f));
    c.Fill(Union(shackle, legs), Ink(200, 205, 215));
    // Drawn after the shackle, so that the body covers the legs' lower ends at 0.46 and the rim
    // around them.
    const Shape body = Box(c.P(0.16f, 0.06f), c.P(0.84f, 0.5f), c.L(0.06f));
    c.Outlined(body, r.ink, kRim, c.L(0.04f));
    c.Fill(Union(Disc(c.P(0.5f, 0.32f), c.L(0.07f)), Box(c.P(0.47f, 0.14f), c.P(0.53f, 0.3f))), kDark);
}

// A tag with round ends over the whole picture, for a word laid on it (the
// shop's "New").
void PaintTag(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height), m = std::min(w, h);
    // The shorter side's half length is 0.5 m - 0.06 m = 0.44 m, the same as the radius, so no
    // straight part is left there and the ends are full half circles.
    const Shape tag = Box(Point{m * 0.06f, m * 0.06f}, Point{w - m * 0.06f, h - m * 0.06f}, m * 0.44f);
    c.Outlined(tag, r.ink, Lighter(r.ink, 0.6f), m * 0.05f);
}

// A wrapped gift: a box in the ink under a lid, a ribbon across both and a
// bow of two loops on top; off, it is greyed (no gift waits).
void PaintGift(Canvas& c, const Request& r)
{
    const Pixel paper = r.on ? r.ink : Dimmed(r.ink);
    const Pixel ribbon = r.on ? Ink(250, 210, 60) : Ink(150, 145, 130);
    // Painted first: the loops reach down to 0.675 and the lid, whose top is at 0.7, covers their
    // lower edge.
    const Shape bow = Union(Ring(c.P(0.39f, 0.79f), c.L(0.085f), c.L(0.03f)), Ring(c.P(0.61f, 0.79f), c.L(0.085f), c.L(0.03f)));
    c.Fill(bow, kRim, c.L(0.025f));
    c.Fill(bow, ribbon);
    const Shape box = Box(c.P(0.16f, 0.08f), c.P(0.84f, 0.56f), c.L(0.03f));
    const Shape lid = Box(c.P(0.1f, 0.54f), c.P(0.9f, 0.7f), c.L(0.03f));
    c.Outlined(box, paper, kRim, c.L(0.035f));
    c.Outlined(lid, Lighter(paper, 0.15f), kRim, c.L(0.035f));
    // The stripe runs the full height and is cut to box and lid together, so it crosses their
    // joint unbroken but stays off the outer rim.
    c.Fill(Within(Box(c.P(0.43f, 0.0f), c.P(0.57f, 1.0f)), Union(box, lid)), ribbon);
    c.Fill(Disc(c.P(0.5f, 0.72f), c.L(0.05f)), ribbon);
    c.Fill(Line(c.P(0.24f, 0.62f), c.P(0.36f, 0.62f), c.L(0.015f)), Lighter(paper, 0.6f));
}

// A burst of light: two rings of pointed rays around a bright middle, the
// outer in the ink, the inner lighter.
void PaintBurst(Canvas& c, const Request& r)
{
    // Builds 12 rays from 24 corners 15 degrees apart, by turns at the outer and the inner radius.
    // `turn` is in radians; the second ring's 0.13 is half a step, which sets its rays beside
    // those of the first.
    auto rays = [&](float outer, float inner, float turn) {
        std::vector<Point> points;
        for (int i = 0; i < 24; ++i)
        {
            const float a = turn + float(i) * 0.26179939f;
            const float radius = i % 2 == 0 ? outer : inner;
            points.push_back(c.P(0.5f + std::cos(a) * radius, 0.5f + std::sin(a) * radius));
        }
        return Polygon(points);
    };
    const Pixel ink = r.on ? r.ink : Dimmed(r.ink);
    // From here the layers go from large to small, each leaving the tips of the one before in
    // view.
    c.Fill(rays(0.48f, 0.3f, 0.0f), Shade(ink, 0.85f));
    c.Fill(rays(0.36f, 0.22f, 0.13f), Lighter(ink, 0.4f));
    c.Fill(Disc(c.P(0.5f, 0.5f), c.L(0.16f)), Lighter(ink, 0.75f));
    c.Fill(Star(c.P(0.5f, 0.5f), c.L(0.1f)), kWhite);
}

// A panel with rounded corners over the whole picture, a light inner edge
// and a dark rim: the backdrop of a popup.
void PaintPanel(Canvas& c, const Request& r)
{
    const float w = float(c.picture.width), h = float(c.picture.height), m = std::min(w, h);
    const Shape panel = Box(Point{m * 0.02f, m * 0.02f}, Point{w - m * 0.02f, h - m * 0.02f}, m * 0.08f);
    c.Outlined(panel, r.ink, kRim, m * 0.015f);
    // A thin line that follows the panel's outline 0.035 m inside it and is 0.012 m thick: 17.5
    // and 6 pixels when the shorter side is 500.
    c.Fill([=](float x, float y) { return std::fabs(panel(x, y) + m * 0.035f) - m * 0.006f; }, Lighter(r.ink, 0.35f));
}

typedef void (*Painter)(Canvas&, const Request&);
// The one table that ties a request's kind to its painter; a new picture needs its entry here, and
// Paint and Kinds then both know it. It is built on the first call and lives until the program
// ends.
const std::map<std::string, Painter>& Catalogue()
{
    static const std::map<std::string, Painter> painters = {
        {"pause", PaintPause},         {"warning", PaintWarning},     {"medal", PaintMedal},
        {"star", PaintStar},           {"coin", PaintCoin},           {"trophy", PaintTrophy},
        {"question", PaintQuestion},   {"note", PaintNote},           {"speaker", PaintSpeaker},
        {"gear", PaintGear},           {"chevrons", PaintChevrons},   {"globe", PaintGlobe},
        {"help jump", PaintHelpJump},  {"help flip", PaintHelpFlip},  {"mountains", PaintMountains},
        {"skier", PaintSkierCard},     {"skiers", PaintSkiers},       {"bolts", PaintBolts},
        {"track", PaintTrack},         {"arrow right", PaintArrowRight}, {"arrow left", PaintArrowLeft},
        {"cross", PaintCross},         {"dot", PaintDot},             {"check", PaintCheck},
        {"handle", PaintHandle},       {"heart", PaintHeart},         {"boost", PaintBoost},
        {"padlock", PaintPadlock},     {"tag", PaintTag},             {"news", PaintNews},
        {"download", PaintDownload},   {"gift", PaintGift},           {"burst", PaintBurst},
        {"panel", PaintPanel},
    };
    return painters;
}
} // namespace

Picture Paint(const Request& request, int width, int height)
{
    // The kind must match a key exactly, case and spaces included. An unknown kind or a size of
    // zero or less gives a default Picture instead of an error, so the caller has to check for
    // that.
    const auto found = Catalogue().find(request.kind);
    if (found == Catalogue().end() || width <= 0 || height <= 0)
        return Picture();
    Canvas canvas(width, height);
    found->second(canvas, request);
    return canvas.picture;
}

const std::vector<std::string>& Kinds()
{
    // Copied from the table once, on the first call, in the map's sorted order. Later calls return
    // the same list, so a reference to it stays valid.
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> all;
        for (const auto& [kind, painter] : Catalogue())
            all.push_back(kind);
        return all;
    }();
    return kinds;
}

// Converts a length in units to whole pixels, with 8 as the least: 0.5 gives 66.7, rounded to 67,
// while 0.05 gives 7 and is raised to 8. Zero and negative lengths also give 8, so the result is a
// size that Paint accepts.
int PixelsFor(float units)
{
    // The interface camera shows 133.4 pixels per unit on the player's screen.
    return std::max(8, int(std::lround(units * 133.4f)));
}
} // namespace Pictures
