#pragma once

// Every picture, icon and typeface embedded in the plug-in, with the size and frame layout
// the code that shows it relies on. The asset generator (tools/assets) draws to this table,
// the build embeds the files by these names (cmake/Resources.cmake) and the assets test
// checks the committed files against it. Plain data: no framework type is needed here.

#include <cstddef>
#include <string_view>

namespace vortel
{

enum class AssetKind
{
    png,
    svg,
    ttf
};

// How the pictured part moves from one frame to the next. Frames are always stacked top
// to bottom in the file, frame 0 first; this only says what the frames show.
enum class FrameMotion
{
    none,      // a single picture
    rotary,    // a knob turning clockwise
    vertical,  // a fader cap or a switch lever moving along a vertical slot
    horizontal // a lever or switch moving along a horizontal slot
};

// Who loads the file, which decides how it may change (brightness and contrast only
// reach the shared store's pictures).
enum class AssetUse
{
    sharedStore, // decoded once per process by SharedData, in this table's order
    topBar,      // the top bar's button pictures, decoded by the window itself
    lockIcon,    // padlocks shown over a locked control and in lock menus
    vector,      // SVG documents parsed where they are drawn
    typeface     // the two typefaces of the look-and-feel
};

struct AssetInfo
{
    std::string_view name; // resource name, also the file name under resources/
    AssetKind kind;
    AssetUse use;
    int width;  // pixels of the whole file (PNG); the view box rounded up (SVG); 0 (TTF)
    int height; // as width; a filmstrip's height is frames x frame height
    int frames; // 1 for a single picture
    FrameMotion motion;
    float viewBoxWidth;  // SVG only: the document's view box
    float viewBoxHeight; // SVG only

    constexpr int frameHeight() const { return frames > 0 ? height / frames : height; }
};

// Knob filmstrips: frame f of 129 shows the pointer at -135 + 270 f / 128 degrees
// (clockwise from straight up), the arc that the knob scale marks cover.
inline constexpr int knobFrames = 129;
inline constexpr float knobStartDegrees = -135.0f;
inline constexpr float knobSweepDegrees = 270.0f;

inline constexpr AssetInfo assetManifest[] = {
    // The 41 pictures of the shared image store, in its member order.
    {"background.png", AssetKind::png, AssetUse::sharedStore, 2400, 1250, 1, FrameMotion::none, 0, 0},
    {"main_knob.png", AssetKind::png, AssetUse::sharedStore, 110, 14190, 129, FrameMotion::rotary, 0, 0},
    {"main_knob2.png", AssetKind::png, AssetUse::sharedStore, 94, 12126, 129, FrameMotion::rotary, 0, 0},
    {"tiny_knob.png", AssetKind::png, AssetUse::sharedStore, 50, 6966, 129, FrameMotion::rotary, 0, 0},
    {"sync_on.png", AssetKind::png, AssetUse::sharedStore, 40, 40, 1, FrameMotion::none, 0, 0},
    {"sync_off.png", AssetKind::png, AssetUse::sharedStore, 40, 40, 1, FrameMotion::none, 0, 0},
    {"bypass_on.png", AssetKind::png, AssetUse::sharedStore, 40, 40, 1, FrameMotion::none, 0, 0},
    {"bypass_off.png", AssetKind::png, AssetUse::sharedStore, 40, 40, 1, FrameMotion::none, 0, 0},
    {"keys_on.png", AssetKind::png, AssetUse::sharedStore, 67, 112, 1, FrameMotion::none, 0, 0},
    {"keys_off.png", AssetKind::png, AssetUse::sharedStore, 67, 112, 1, FrameMotion::none, 0, 0},
    {"indent.png", AssetKind::png, AssetUse::sharedStore, 1864, 358, 1, FrameMotion::none, 0, 0},
    {"phaser.png", AssetKind::png, AssetUse::sharedStore, 460, 290, 1, FrameMotion::none, 0, 0},
    {"echo.png", AssetKind::png, AssetUse::sharedStore, 460, 290, 1, FrameMotion::none, 0, 0},
    {"overdrive.png", AssetKind::png, AssetUse::sharedStore, 460, 290, 1, FrameMotion::none, 0, 0},
    {"spring.png", AssetKind::png, AssetUse::sharedStore, 460, 290, 1, FrameMotion::none, 0, 0},
    {"phase_knob.png", AssetKind::png, AssetUse::sharedStore, 119, 15222, 129, FrameMotion::rotary, 0, 0},
    {"overdrive_knob.png", AssetKind::png, AssetUse::sharedStore, 120, 16512, 129, FrameMotion::rotary, 0, 0},
    {"tone_knob.png", AssetKind::png, AssetUse::sharedStore, 106, 13416, 129, FrameMotion::rotary, 0, 0},
    {"echo_knob.png", AssetKind::png, AssetUse::sharedStore, 118, 15222, 129, FrameMotion::rotary, 0, 0},
    {"spring_knob.png", AssetKind::png, AssetUse::sharedStore, 90, 11352, 129, FrameMotion::rotary, 0, 0},
    {"stomp_on.png", AssetKind::png, AssetUse::sharedStore, 70, 51, 1, FrameMotion::none, 0, 0},
    {"stomp_off.png", AssetKind::png, AssetUse::sharedStore, 70, 51, 1, FrameMotion::none, 0, 0},
    {"fx_on.png", AssetKind::png, AssetUse::sharedStore, 54, 128, 1, FrameMotion::none, 0, 0},
    {"fx_off.png", AssetKind::png, AssetUse::sharedStore, 54, 128, 1, FrameMotion::none, 0, 0},
    {"bender.png", AssetKind::png, AssetUse::sharedStore, 246, 7998, 129, FrameMotion::horizontal, 0, 0},
    {"white_on.png", AssetKind::png, AssetUse::sharedStore, 100, 166, 1, FrameMotion::none, 0, 0},
    {"white_off.png", AssetKind::png, AssetUse::sharedStore, 100, 166, 1, FrameMotion::none, 0, 0},
    {"yellow_on.png", AssetKind::png, AssetUse::sharedStore, 100, 166, 1, FrameMotion::none, 0, 0},
    {"yellow_off.png", AssetKind::png, AssetUse::sharedStore, 100, 166, 1, FrameMotion::none, 0, 0},
    {"orange_on.png", AssetKind::png, AssetUse::sharedStore, 100, 166, 1, FrameMotion::none, 0, 0},
    {"orange_off.png", AssetKind::png, AssetUse::sharedStore, 100, 166, 1, FrameMotion::none, 0, 0},
    {"lfo_on.png", AssetKind::png, AssetUse::sharedStore, 132, 76, 1, FrameMotion::none, 0, 0},
    {"lfo_off.png", AssetKind::png, AssetUse::sharedStore, 132, 76, 1, FrameMotion::none, 0, 0},
    {"4way_switch.png", AssetKind::png, AssetUse::sharedStore, 58, 640, 4, FrameMotion::vertical, 0, 0},
    {"3way_switch.png", AssetKind::png, AssetUse::sharedStore, 58, 480, 3, FrameMotion::vertical, 0, 0},
    {"3way_switch_small_horiz.png", AssetKind::png, AssetUse::sharedStore, 160, 174, 3,
     FrameMotion::horizontal, 0, 0},
    {"2way_off.png", AssetKind::png, AssetUse::sharedStore, 58, 120, 1, FrameMotion::none, 0, 0},
    {"2way_on.png", AssetKind::png, AssetUse::sharedStore, 58, 120, 1, FrameMotion::none, 0, 0},
    {"slider.png", AssetKind::png, AssetUse::sharedStore, 104, 30960, 129, FrameMotion::vertical, 0, 0},
    {"scews_x2.png", AssetKind::png, AssetUse::sharedStore, 212, 30, 1, FrameMotion::none, 0, 0},
    {"logo_embossed.png", AssetKind::png, AssetUse::sharedStore, 140, 172, 1, FrameMotion::none, 0, 0},

    // The top bar's buttons, drawn at half size: the normal picture and the one shown
    // while the button is on.
    {"prev_off_2x.png", AssetKind::png, AssetUse::topBar, 42, 24, 1, FrameMotion::none, 0, 0},
    {"prev_on_2x.png", AssetKind::png, AssetUse::topBar, 42, 24, 1, FrameMotion::none, 0, 0},
    {"next_off_2x.png", AssetKind::png, AssetUse::topBar, 42, 24, 1, FrameMotion::none, 0, 0},
    {"next_on_2x.png", AssetKind::png, AssetUse::topBar, 42, 24, 1, FrameMotion::none, 0, 0},
    {"save_off_2x.png", AssetKind::png, AssetUse::topBar, 62, 50, 1, FrameMotion::none, 0, 0},
    {"save_on_2x.png", AssetKind::png, AssetUse::topBar, 62, 50, 1, FrameMotion::none, 0, 0},
    {"delete_off_2x.png", AssetKind::png, AssetUse::topBar, 62, 50, 1, FrameMotion::none, 0, 0},
    {"delete_on_2x.png", AssetKind::png, AssetUse::topBar, 62, 50, 1, FrameMotion::none, 0, 0},
    {"random_off_2x.png", AssetKind::png, AssetUse::topBar, 62, 50, 1, FrameMotion::none, 0, 0},
    {"random_on_2x.png", AssetKind::png, AssetUse::topBar, 62, 50, 1, FrameMotion::none, 0, 0},
    {"bell_off_2x.png", AssetKind::png, AssetUse::topBar, 40, 40, 1, FrameMotion::none, 0, 0},
    {"bell_on_2x.png", AssetKind::png, AssetUse::topBar, 40, 40, 1, FrameMotion::none, 0, 0},
    {"more_off_2x.png", AssetKind::png, AssetUse::topBar, 40, 40, 1, FrameMotion::none, 0, 0},
    {"more_on_2x.png", AssetKind::png, AssetUse::topBar, 40, 40, 1, FrameMotion::none, 0, 0},
    {"bypass_off_2x.png", AssetKind::png, AssetUse::topBar, 40, 40, 1, FrameMotion::none, 0, 0},
    {"bypass_on_2x.png", AssetKind::png, AssetUse::topBar, 40, 40, 1, FrameMotion::none, 0, 0},

    // Closed and open padlocks, colour 0x455a64: over a locked control (13 x 13) and as
    // the lock items' icons of the box menus.
    {"lock.png", AssetKind::png, AssetUse::lockIcon, 64, 64, 1, FrameMotion::none, 0, 0},
    {"unlock.png", AssetKind::png, AssetUse::lockIcon, 64, 64, 1, FrameMotion::none, 0, 0},

    // Vector documents, drawn in black so that the code can recolour them.
    {"corner.svg", AssetKind::svg, AssetUse::vector, 512, 512, 1, FrameMotion::none, 512.0f, 512.0f},
    {"lock-solid.svg", AssetKind::svg, AssetUse::vector, 448, 512, 1, FrameMotion::none, 448.0f, 512.0f},
    {"unlock-solid.svg", AssetKind::svg, AssetUse::vector, 448, 512, 1, FrameMotion::none, 448.0f, 512.0f},
    {"quenlor-logo.svg", AssetKind::svg, AssetUse::vector, 1500, 1500, 1, FrameMotion::none, 1500.0f,
     1500.0f},
    {"ravo_title.svg", AssetKind::svg, AssetUse::vector, 123, 36, 1, FrameMotion::none, 122.119f, 35.623f},
    {"discord.svg", AssetKind::svg, AssetUse::vector, 640, 512, 1, FrameMotion::none, 640.0f, 512.0f},
    {"instagram.svg", AssetKind::svg, AssetUse::vector, 448, 512, 1, FrameMotion::none, 448.0f, 512.0f},
    {"bluesky.svg", AssetKind::svg, AssetUse::vector, 512, 512, 1, FrameMotion::none, 512.0f, 512.0f},
    {"facebook.svg", AssetKind::svg, AssetUse::vector, 512, 512, 1, FrameMotion::none, 512.0f, 512.0f},
    {"youtube.svg", AssetKind::svg, AssetUse::vector, 576, 512, 1, FrameMotion::none, 576.0f, 512.0f},
    {"cogs.svg", AssetKind::svg, AssetUse::vector, 640, 512, 1, FrameMotion::none, 640.0f, 512.0f},
    {"download.svg", AssetKind::svg, AssetUse::vector, 512, 512, 1, FrameMotion::none, 512.0f, 512.0f},
    {"face.svg", AssetKind::svg, AssetUse::vector, 512, 512, 1, FrameMotion::none, 512.0f, 512.0f},
    {"newspaper.svg", AssetKind::svg, AssetUse::vector, 512, 512, 1, FrameMotion::none, 512.0f, 512.0f},

    // The look-and-feel's two faces: Open Sans cut down to the characters below.
    {"OpenSans-Regular.ttf", AssetKind::ttf, AssetUse::typeface, 0, 0, 1, FrameMotion::none, 0, 0},
    {"OpenSans-Bold.ttf", AssetKind::ttf, AssetUse::typeface, 0, 0, 1, FrameMotion::none, 0, 0},
};

inline constexpr std::size_t assetCount = sizeof(assetManifest) / sizeof(assetManifest[0]);
inline constexpr std::size_t sharedStoreImageCount = 41;

// The entry of a resource name, or nullptr.
constexpr const AssetInfo* findAsset(std::string_view name)
{
    for (const auto& asset : assetManifest)
        if (asset.name == name)
            return &asset;
    return nullptr;
}

// Characters both typefaces cover (tools/assets/make_fonts.sh cuts them to these).
struct CodepointRange
{
    char32_t first;
    char32_t last; // inclusive
};

inline constexpr CodepointRange fontRanges[] = {{0x0020, 0x007e}, {0x00a0, 0x017f}};

// The Windows-1252 marks beyond Latin-1: florin, circumflex and tilde accents, en and em
// dash, quotes, daggers, bullet, ellipsis, per mille, single guillemets, euro, trade mark.
inline constexpr char32_t fontExtraCharacters[] = {0x0192, 0x02c6, 0x02dc, 0x2013, 0x2014, 0x2018, 0x2019,
                                                   0x201a, 0x201c, 0x201d, 0x201e, 0x2020, 0x2021, 0x2022,
                                                   0x2026, 0x2030, 0x2039, 0x203a, 0x20ac, 0x2122};

} // namespace vortel
