/*
 * Turns the asset manifest into pictures and file bytes. generateAll walks vortel::assetManifest
 * in order: for each PNG entry it picks a drawing function from the file name through makePicture,
 * and for each SVG entry it takes the text of makeSvg. Entries of any other kind are skipped.
 * encodeAll then turns each GeneratedAsset into bytes through bytes(), sharing the work among
 * threads. findGenerated finds an asset by its exact name with a linear scan.
 */
#include "Assets.h"

#include "Art.h"

#include <atomic>
#include <thread>

namespace ravoassets
{

// A valid image is encoded as PNG; otherwise the SVG text is written out as its UTF-8 bytes.
juce::MemoryBlock GeneratedAsset::bytes() const
{
    if (image.isValid())
        return encodePng(image);
    return juce::MemoryBlock(svg.toRawUTF8(), svg.getNumBytesAsUTF8());
}

namespace
{
// The tests run top to bottom, and the first match wins, so the order matters. For example,
// "bypass_on_2x.png" ends with "_2x.png", so it becomes a top-bar icon and never reaches the
// "bypass_" test below.
juce::Image makePicture(const juce::String& name, const Fonts& fonts)
{
    if (name.contains("_knob"))
        return makeKnob(name.toRawUTF8());
    if (name == "background.png")
        return makeBackground();
    if (name == "slider.png")
        return makeFader();
    if (name == "4way_switch.png")
        return makeVerticalSelector(4);
    if (name == "3way_switch.png")
        return makeVerticalSelector(3);
    if (name == "3way_switch_small_horiz.png")
        return makeHorizontalSelector();
    if (name.startsWith("2way_"))
        return makeLeverSwitch(name == "2way_on.png");
    if (name.startsWith("white_") || name.startsWith("yellow_") || name.startsWith("orange_"))
    {
        const auto colour = name.startsWith("white")    ? KeyColour::white
                            : name.startsWith("yellow") ? KeyColour::yellow
                                                        : KeyColour::orange;
        return makeKeyButton(colour, name.endsWith("_on.png"));
    }
    // For "bypass_on_2x.png" the symbol is "bypass" (the text before the first underscore), and it
    // is lit because the name contains "_on_".
    if (name.endsWith("_2x.png"))
        return makeTopBarIcon(name.upToFirstOccurrenceOf("_", false, false), name.contains("_on_"));
    if (name.startsWith("sync_"))
        return makeSyncButton(name == "sync_on.png");
    if (name.startsWith("bypass_"))
        return makeBypassButton(name == "bypass_on.png");
    if (name.startsWith("keys_"))
        return makePageButton(name == "keys_on.png");
    if (name.startsWith("lfo_"))
        return makeWideButton(name == "lfo_off.png");
    if (name.startsWith("stomp_"))
        return makeStompSwitch(name == "stomp_on.png");
    if (name.startsWith("fx_"))
        return makeRocker(name == "fx_on.png");
    if (name == "bender.png")
        return makeBender();
    if (name == "scews_x2.png")
        return makeScrewBar();
    if (name == "indent.png")
        return makeIndent();
    if (name == "logo_embossed.png")
        return makeEmbossedLogo(fonts);
    if (name == "lock.png" || name == "unlock.png")
        return makePadlockImage(name == "lock.png");
    // Names that no earlier test matches are looked up among the layout's module plates.
    for (const auto& module : layout::modules())
        if (name == module.image)
            return makePlate(module, fonts);
    // An unknown name asserts in debug builds and yields an invalid Image.
    jassertfalse;
    return {};
}
} // namespace

std::vector<GeneratedAsset> generateAll(const Fonts& fonts)
{
    std::vector<GeneratedAsset> all;
    // Manifest order is kept, so index i here matches index i of encodeAll's result.
    for (const auto& asset : vortel::assetManifest)
    {
        const juce::String name(asset.name.data(), asset.name.size());
        if (asset.kind == vortel::AssetKind::png)
            all.push_back({name, makePicture(name, fonts), {}});
        else if (asset.kind == vortel::AssetKind::svg)
            all.push_back({name, {}, makeSvg(name)});
    }
    return all;
}

std::vector<juce::MemoryBlock> encodeAll(const std::vector<GeneratedAsset>& assets)
{
    std::vector<juce::MemoryBlock> files(assets.size());
    std::atomic<size_t> next{0};
    auto work = [&]
    {
        // Each pass claims the next unclaimed index with next++, until the index runs past the
        // end. So every slot of files is written by exactly one thread, with no lock.
        for (size_t i = next++; i < assets.size(); i = next++)
            files[i] = assets[i].bytes();
    };
    // hardware_concurrency() may report 0; the limit raises that to 1 and caps the count at 8. The
    // calling thread counts as one of them.
    const unsigned threads = juce::jlimit(1u, 8u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The calling thread works too, and it joins the others before returning, so every slot is
    // filled.
    work();
    for (auto& thread : pool)
        thread.join();
    return files;
}

// Returns the first asset with the name, or nullptr if there is none.
const GeneratedAsset* findGenerated(const std::vector<GeneratedAsset>& assets, const juce::String& name)
{
    for (const auto& asset : assets)
        if (asset.name == name)
            return &asset;
    return nullptr;
}

} // namespace ravoassets
