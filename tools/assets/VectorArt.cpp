/*
 * Builds the plugin's vector icons (padlocks, maker's mark, title word, social and utility
 * symbols) as JUCE paths keyed by their SVG file name, and turns them into SVG text. symbolParts
 * is the hub: it picks a builder by exact name and returns a list of filled shapes, each with its
 * own fill rule. logoPath, padlockPath and symbolPath merge those shapes into one juce::Path for
 * drawing. makeSvg writes each shape as its own <path> element, with coordinates printed by number
 * and pathData. makeSvg needs the name to be known to vortel::findAsset, except for "corner.svg",
 * which is written from fixed path data.
 */
#include "Art.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace ravoassets
{

namespace
{
// Used for arc angles; JUCE's addCentredArc measures them in radians clockwise from twelve
// o'clock.
constexpr float pi = juce::MathConstants<float>::pi;

// The corner resizer's rounded L, exactly as the look-and-feel expects it.
constexpr const char* cornerPathData =
    "m386.54199 38.43001c-48.11 0-87.028 38.918-87.028 87.028v174.056h-174.056c-48.11 0-87.028 38.918-87.028 "
    "87.028s38.918 87.028 87.028 87.028h261.084c48.11 0 87.028-38.918 87.028-87.028v-261.084c0-48.137-38.891-"
    "87.028-87.028-87.028z";

// A filled shape of a document: one <path> element.
struct Part
{
    // In the document's own coordinates; makeSvg prints it with two decimals.
    juce::Path path;
    // True makes makeSvg emit fill-rule="evenodd", so each nested subpath switches between filled
    // and hollow. False leaves SVG's default non-zero rule. The juce::Path's own winding flag is
    // not set from this.
    bool evenOdd;
};

// Joins the points in order and closes the outline. A positive corner rounds every corner with
// that radius; zero returns the sharp outline unchanged.
juce::Path polygon(std::initializer_list<juce::Point<float>> points, float corner = 0.0f)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    p.closeSubPath();
    return corner > 0.0f ? p.createPathWithRoundedCorners(corner) : p;
}

// Turns a centre-line skeleton into the filled outline of a stroke of the given width, so strokes
// can be stored and written as plain filled shapes.
juce::Path stroked(const juce::Path& skeleton, float width, juce::PathStrokeType::JointStyle joint,
                   juce::PathStrokeType::EndCapStyle cap)
{
    juce::Path outline;
    juce::PathStrokeType(width, joint, cap).createStrokedPath(outline, skeleton);
    return outline;
}

// One closed outline of teeth around c, with angles taken clockwise from the top (x uses sin, y
// uses -cos). Each tooth climbs from root to tip between 0.30 and 0.18 of a step either side of
// its centre. With 9 teeth (step 40°), tooth 0 has its flat tip from -7.2° to 7.2°, and a 16° root
// gap separates it from the next tooth.
juce::Path gear(juce::Point<float> c, float tip, float root, int teeth, float hole)
{
    juce::Path p;
    const float step = 2.0f * pi / static_cast<float>(teeth);
    for (int i = 0; i < teeth; ++i)
    {
        const float a = step * static_cast<float>(i);
        const float angles[4] = {a - step * 0.30f, a - step * 0.18f, a + step * 0.18f, a + step * 0.30f};
        const float radii[4] = {root, tip, tip, root};
        for (int k = 0; k < 4; ++k)
        {
            const juce::Point<float> pt(c.x + std::sin(angles[k]) * radii[k],
                                        c.y - std::cos(angles[k]) * radii[k]);
            if (i == 0 && k == 0)
                p.startNewSubPath(pt);
            else
                p.lineTo(pt);
        }
    }
    p.closeSubPath();
    // Rounding comes before the hole is added, so the hub circle stays a true circle. The hub is a
    // separate subpath, so it is hollow under the even-odd rule.
    p = p.createPathWithRoundedCorners(tip * 0.05f);
    p.addEllipse(c.x - hole, c.y - hole, 2 * hole, 2 * hole);
    return p;
}

// A 448 x 288 body from y 224 to 512 with keyhole shapes inside it. The 64-unit shackle stroke
// uses butt ends, so its legs end flush at the body's top edge (y 224) rather than overlapping it.
std::vector<Part> padlockParts(bool locked)
{
    juce::Path p;
    p.addRoundedRectangle(0.0f, 224.0f, 448.0f, 288.0f, 48.0f);
    // Keyhole.
    p.addEllipse(184.0f, 300.0f, 80.0f, 80.0f);
    p.addRoundedRectangle(204.0f, 340.0f, 40.0f, 100.0f, 12.0f);
    // The shackle stands on the body (locked) or is lifted out of it on one side (open).
    juce::Path skeleton;
    if (locked)
    {
        skeleton.startNewSubPath(96.0f, 224.0f);
        skeleton.lineTo(96.0f, 160.0f);
        // Radius 128 around x 224 runs from (96, 160) over the top (224, 32) to (352, 160),
        // meeting both vertical legs.
        skeleton.addCentredArc(224.0f, 160.0f, 128.0f, 128.0f, 0.0f, -0.5f * pi, 0.5f * pi);
        skeleton.lineTo(352.0f, 224.0f);
    }
    else
    {
        skeleton.startNewSubPath(352.0f, 224.0f);
        skeleton.lineTo(352.0f, 128.0f);
        // Runs the other way round, from the right leg over (224, 0) to the left. The left leg
        // then stops at y 168, clear of the body.
        skeleton.addCentredArc(224.0f, 128.0f, 128.0f, 128.0f, 0.0f, 0.5f * pi, -0.5f * pi);
        skeleton.lineTo(96.0f, 168.0f);
    }
    p.addPath(stroked(skeleton, 64.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    // A single even-odd part; padlockPath relies on it being first.
    return {{p, true}};
}

std::vector<Part> logoParts()
{
    // The maker's mark: a ring with a tail (a Q), and three bars of a level meter inside.
    juce::Path ring;
    // The outer ellipse spans 60 to 1440 (radius 690 around 750) and the inner one 190 to 1310
    // (radius 560). Under even-odd the inner one leaves a ring.
    ring.addEllipse(60.0f, 60.0f, 1380.0f, 1380.0f);
    ring.addEllipse(190.0f, 190.0f, 1120.0f, 1120.0f);
    const auto tail =
        polygon({{1000.0f, 1090.0f}, {1090.0f, 1000.0f}, {1460.0f, 1370.0f}, {1370.0f, 1460.0f}}, 30.0f);
    juce::Path bars;
    bars.addRoundedRectangle(500.0f, 560.0f, 130.0f, 380.0f, 40.0f);
    bars.addRoundedRectangle(685.0f, 430.0f, 130.0f, 640.0f, 40.0f);
    bars.addRoundedRectangle(870.0f, 500.0f, 130.0f, 500.0f, 40.0f);
    // Order matters: logoPath takes the tail and bars as parts[1] and parts[2]. Both are
    // non-even-odd, so as separate SVG paths their overlap with the ring does not cut holes.
    return {{ring, true}, {tail, false}, {bars, false}};
}

std::vector<Part> titleParts()
{
    // "RAVO" in a geometric monoline, stroked and outlined; view box 122.119 x 35.623.
    const float w = 6.2f;
    // Half the stroke width, so a stroke centred on the cap line reaches y 0 before fitting.
    const float top = 3.1f;
    const float base = 32.5f;
    auto letter = [&](const juce::Path& skeleton, juce::PathStrokeType::JointStyle joint) {
        return Part{stroked(skeleton, w, joint, juce::PathStrokeType::butt), false};
    };

    juce::Path r;
    // Starts 3 units below the baseline; the final fit absorbs the overshoot.
    r.startNewSubPath(3.1f, base + 3.0f);
    r.lineTo(3.1f, top);
    r.lineTo(14.5f, top);
    // Centre 10.25 and radius 7.15 run the bowl from the top line (y 3.1) round the right side to
    // y 17.4. false continues the current subpath instead of starting a new one.
    r.addCentredArc(14.5f, 10.25f, 7.15f, 7.15f, 0.0f, 0.0f, pi, false);
    r.lineTo(3.1f, 17.4f);
    juce::Path leg;
    // A separate subpath, so its butt end is not joined to the bowl.
    leg.startNewSubPath(13.0f, 17.4f);
    leg.lineTo(24.5f, base + 3.0f);
    r.addPath(leg);

    juce::Path a;
    a.startNewSubPath(29.0f, base + 3.0f);
    a.lineTo(40.6f, top);
    a.lineTo(46.4f, top);
    a.lineTo(58.0f, base + 3.0f);
    juce::Path bar;
    // The crossbar is its own open subpath, added after the strokes.
    bar.startNewSubPath(35.0f, 24.0f);
    bar.lineTo(52.0f, 24.0f);
    a.addPath(bar);

    juce::Path v;
    v.startNewSubPath(60.0f, top - 3.0f);
    v.lineTo(71.6f, base);
    v.lineTo(77.4f, base);
    v.lineTo(89.0f, top - 3.0f);

    juce::Path o;
    // A corner radius of half the 23-unit width makes both ends semicircles.
    o.addRoundedRectangle(96.0f, top, 23.0f, base - top, 11.5f);

    std::vector<Part> parts = {
        letter(r, juce::PathStrokeType::curved), letter(a, juce::PathStrokeType::beveled),
        letter(v, juce::PathStrokeType::beveled), letter(o, juce::PathStrokeType::curved)};
    // The strokes' slanted ends overshoot the cap height and baseline a little: fit the
    // word as a whole into the view box.
    juce::Rectangle<float> bounds;
    // Starts from the first part's bounds and unions the rest.
    for (const auto& part : parts)
        bounds = bounds.isEmpty() ? part.path.getBounds() : bounds.getUnion(part.path.getBounds());
    // centred scales uniformly to the target and centres on both axes. The target size is written
    // here, separately from the view box makeSvg reads from the asset table.
    const auto fit = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                         .getTransformToFit(bounds, {0.0f, 0.0f, 122.119f, 35.623f});
    for (auto& part : parts)
        part.path.applyTransform(fit);
    return parts;
}

// Unknown names fall through to an empty list, which gives an empty symbolPath and an SVG with no
// path elements.
std::vector<Part> symbolParts(const juce::String& name)
{
    if (name == "lock-solid.svg")
        return padlockParts(true);
    if (name == "unlock-solid.svg")
        return padlockParts(false);
    if (name == "quenlor-logo.svg")
        return logoParts();
    if (name == "ravo_title.svg")
        return titleParts();

    juce::Path p;
    if (name == "discord.svg")
    {
        p = polygon({{112.0f, 104.0f},
                     {232.0f, 72.0f},
                     {258.0f, 112.0f},
                     {382.0f, 112.0f},
                     {408.0f, 72.0f},
                     {528.0f, 104.0f},
                     {620.0f, 352.0f},
                     {500.0f, 440.0f},
                     {458.0f, 382.0f},
                     {182.0f, 382.0f},
                     {140.0f, 440.0f},
                     {20.0f, 352.0f}},
                    56.0f);
        // The eyes lie inside the rounded outline, so the even-odd rule makes them holes.
        p.addEllipse(186.0f, 218.0f, 96.0f, 108.0f);
        p.addEllipse(358.0f, 218.0f, 96.0f, 108.0f);
        return {{p, true}};
    }
    if (name == "instagram.svg")
    {
        // Outer and inner rounded squares leave a frame. The two lens circles and the dot inside
        // it alternate between filled and hollow by nesting depth.
        p.addRoundedRectangle(16.0f, 48.0f, 416.0f, 416.0f, 112.0f);
        p.addRoundedRectangle(58.0f, 90.0f, 332.0f, 332.0f, 78.0f);
        p.addEllipse(124.0f, 156.0f, 200.0f, 200.0f);
        p.addEllipse(164.0f, 196.0f, 120.0f, 120.0f);
        p.addEllipse(316.0f, 120.0f, 48.0f, 48.0f);
        return {{p, true}};
    }
    if (name == "bluesky.svg")
    {
        auto wing = [&](float side)
        {
            // Mirrors about x 256: side 1 draws the right wing and side -1 the left, from the same
            // numbers.
            auto x = [side](float v) { return 256.0f + side * v; };
            juce::Path upper;
            upper.startNewSubPath(x(6.0f), 236.0f);
            upper.cubicTo(x(40.0f), 150.0f, x(150.0f), 64.0f, x(204.0f), 80.0f);
            upper.cubicTo(x(244.0f), 92.0f, x(226.0f), 236.0f, x(166.0f), 268.0f);
            upper.cubicTo(x(120.0f), 292.0f, x(60.0f), 288.0f, x(6.0f), 236.0f);
            upper.closeSubPath();
            juce::Path lower;
            lower.startNewSubPath(x(6.0f), 262.0f);
            lower.cubicTo(x(70.0f), 292.0f, x(170.0f), 300.0f, x(160.0f), 378.0f);
            lower.cubicTo(x(150.0f), 452.0f, x(64.0f), 444.0f, x(6.0f), 330.0f);
            lower.closeSubPath();
            return std::vector<Part>{{upper, false}, {lower, false}};
        };
        // Four non-even-odd parts, right wing first.
        auto parts = wing(1.0f);
        for (auto& part : wing(-1.0f))
            parts.push_back(part);
        return parts;
    }
    if (name == "facebook.svg")
    {
        p.addEllipse(8.0f, 8.0f, 496.0f, 496.0f);
        juce::Path f;
        f.startNewSubPath(220.0f, 470.0f);
        f.lineTo(220.0f, 282.0f);
        f.lineTo(172.0f, 282.0f);
        f.lineTo(172.0f, 222.0f);
        f.lineTo(220.0f, 222.0f);
        f.lineTo(220.0f, 178.0f);
        f.cubicTo(220.0f, 128.0f, 250.0f, 104.0f, 298.0f, 104.0f);
        f.lineTo(340.0f, 104.0f);
        f.lineTo(340.0f, 162.0f);
        f.lineTo(310.0f, 162.0f);
        f.cubicTo(294.0f, 162.0f, 288.0f, 170.0f, 288.0f, 186.0f);
        f.lineTo(288.0f, 222.0f);
        f.lineTo(340.0f, 222.0f);
        f.lineTo(332.0f, 282.0f);
        f.lineTo(288.0f, 282.0f);
        f.lineTo(288.0f, 470.0f);
        f.closeSubPath();
        // The f lies inside the circle, so even-odd cuts it out.
        p.addPath(f);
        return {{p, true}};
    }
    if (name == "youtube.svg")
    {
        p.addRoundedRectangle(16.0f, 96.0f, 544.0f, 320.0f, 96.0f);
        // The rounded triangle lies inside the rectangle and is cut out as the play mark.
        p.addPath(polygon({{232.0f, 178.0f}, {232.0f, 334.0f}, {370.0f, 256.0f}}, 10.0f));
        return {{p, true}};
    }
    if (name == "cogs.svg")
    {
        // A large 9-tooth gear and a small 7-tooth gear, each with a hub hole; one even-odd part.
        p = gear({240.0f, 290.0f}, 190.0f, 150.0f, 9, 66.0f);
        p.addPath(gear({505.0f, 130.0f}, 110.0f, 84.0f, 7, 38.0f));
        return {{p, true}};
    }
    if (name == "download.svg")
    {
        p = polygon({{212.0f, 32.0f},
                     {300.0f, 32.0f},
                     {300.0f, 232.0f},
                     {396.0f, 232.0f},
                     {256.0f, 380.0f},
                     {116.0f, 232.0f},
                     {212.0f, 232.0f}},
                    10.0f);
        // A U-shaped tray whose notch (x 96 to 416, down to y 416) holds the arrow, whose tip is
        // at y 380.
        p.addPath(polygon({{32.0f, 320.0f},
                           {96.0f, 320.0f},
                           {96.0f, 416.0f},
                           {416.0f, 416.0f},
                           {416.0f, 320.0f},
                           {480.0f, 320.0f},
                           {480.0f, 480.0f},
                           {32.0f, 480.0f}},
                          14.0f));
        return {{p, true}};
    }
    if (name == "face.svg")
    {
        p.addEllipse(8.0f, 8.0f, 496.0f, 496.0f);
        p.addEllipse(140.0f, 156.0f, 72.0f, 88.0f);
        p.addEllipse(300.0f, 156.0f, 72.0f, 88.0f);
        juce::Path smile;
        // From 0.62π to 1.38π clockwise from the top passes through the bottom, giving a smile
        // centred at (256, 270) whose lowest point is at y 400. The rounded caps soften its ends.
        smile.addCentredArc(256.0f, 270.0f, 130.0f, 130.0f, 0.0f, 0.62f * pi, 1.38f * pi, true);
        p.addPath(stroked(smile, 44.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return {{p, true}};
    }
    if (name == "newspaper.svg")
    {
        // The outer and inner rectangles make a frame; the column blocks inside the inner one are
        // filled again under even-odd.
        p.addRoundedRectangle(32.0f, 64.0f, 448.0f, 384.0f, 40.0f);
        p.addRoundedRectangle(72.0f, 104.0f, 368.0f, 304.0f, 16.0f);
        p.addRoundedRectangle(104.0f, 136.0f, 128.0f, 112.0f, 8.0f);
        p.addRoundedRectangle(264.0f, 136.0f, 144.0f, 28.0f, 6.0f);
        p.addRoundedRectangle(264.0f, 188.0f, 144.0f, 28.0f, 6.0f);
        p.addRoundedRectangle(264.0f, 240.0f, 144.0f, 8.0f, 4.0f);
        p.addRoundedRectangle(104.0f, 284.0f, 304.0f, 28.0f, 6.0f);
        p.addRoundedRectangle(104.0f, 340.0f, 304.0f, 28.0f, 6.0f);
        return {{p, true}};
    }
    return {};
}

// Prints with a fixed count of decimals, then strips trailing zeros and the dot only if a dot is
// present, so "100" keeps its zeros. Example: 12.50 gives "12.5" and 3.00 gives "3". -0.001 rounds
// to "-0.00", trims to "-0" and becomes "0".
juce::String number(float value, int decimals = 2)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, static_cast<double>(value));
    juce::String s(text);
    if (s.containsChar('.'))
        s = s.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    if (s == "-0")
        s = "0";
    return s;
}

// Writes absolute uppercase SVG commands (M, L, Q, C, Z) with each command letter directly
// followed by "x y" pairs.
juce::String pathData(const juce::Path& path)
{
    juce::String d;
    juce::Path::Iterator it(path);
    auto pt = [](float x, float y) { return number(x) + " " + number(y); };
    while (it.next())
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
            d << "M" << pt(it.x1, it.y1);
            break;
        case juce::Path::Iterator::lineTo:
            d << "L" << pt(it.x1, it.y1);
            break;
        case juce::Path::Iterator::quadraticTo:
            d << "Q" << pt(it.x1, it.y1) << " " << pt(it.x2, it.y2);
            break;
        case juce::Path::Iterator::cubicTo:
            d << "C" << pt(it.x1, it.y1) << " " << pt(it.x2, it.y2) << " " << pt(it.x3, it.y3);
            break;
        case juce::Path::Iterator::closePath:
            d << "Z";
            break;
        }
    }
    return d;
}
} // namespace

// Built under juce::Path's default non-zero rule. The inner circle is redrawn as an arc from 2π
// back to 0 with the same centre and radius (560) as the inner ellipse of logoParts.
juce::Path logoPath()
{
    // One path under the non-zero rule: the ring's hole runs the other way round, so the
    // tail crossing the ring and the bars inside it stay filled.
    juce::Path all;
    all.addEllipse(60.0f, 60.0f, 1380.0f, 1380.0f);
    all.addCentredArc(750.0f, 750.0f, 560.0f, 560.0f, 0.0f, 2.0f * pi, 0.0f, true);
    all.closeSubPath();
    const auto parts = logoParts();
    all.addPath(parts[1].path);
    all.addPath(parts[2].path);
    return all;
}

juce::Path padlockPath(bool locked)
{
    auto p = padlockParts(locked).front().path;
    // Switches to even-odd, so the drawn padlock matches the fill-rule makeSvg writes for it.
    p.setUsingNonZeroWinding(false);
    return p;
}

// Concatenates every part; the parts' evenOdd flags are not carried over, so the result uses
// juce::Path's default fill rule.
juce::Path symbolPath(const juce::String& svgName)
{
    juce::Path all;
    for (const auto& part : symbolParts(svgName))
        all.addPath(part.path);
    return all;
}

juce::String makeSvg(const juce::String& svgName)
{
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The corner's path data goes out verbatim in a fixed 512 x 512 view box, without using the
    // asset table or symbolParts.
    if (svgName == "corner.svg")
    {
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 "
               "512\">\n"
            << "<path d=\"" << cornerPathData << "\"/>\n</svg>\n";
        return svg;
    }

    const auto* asset = vortel::findAsset(svgName.toStdString());
    jassert(asset != nullptr);
    // View-box sizes are printed with three decimals and trailing zeros trimmed.
    const auto vw = number(asset->viewBoxWidth, 3);
    const auto vh = number(asset->viewBoxHeight, 3);
    // Only the logo gets "pt" units on its width and height and a <g> wrapper around its paths.
    const bool logo = svgName == "quenlor-logo.svg";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << vw << (logo ? "pt" : "") << "\" height=\""
        << vh << (logo ? "pt" : "") << "\" viewBox=\"0 0 " << vw << " " << vh << "\">\n";
    if (logo)
        svg << "<g>\n";
    for (const auto& part : symbolParts(svgName))
    {
        svg << "<path";
        if (part.evenOdd)
            svg << " fill-rule=\"evenodd\"";
        svg << " d=\"" << pathData(part.path) << "\"/>\n";
    }
    if (logo)
        svg << "</g>\n";
    svg << "</svg>\n";
    return svg;
}

} // namespace ravoassets
