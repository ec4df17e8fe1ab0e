// ravo-assets: draws every embedded picture and icon of the editor (gui/AssetManifest.h)
// and writes them under resources/gui, or composes a contact sheet of them.
//
//   ravo-assets [--out DIR] [--fonts DIR] [--contact-sheet FILE.png]
//
// Without options it rewrites resources/gui of the source tree (files whose bytes do not
// change are left alone). --contact-sheet alone writes only the sheet. The drawing is
// deterministic: fixed seeds, the software renderer, the embedded typefaces from --fonts
// (resources/fonts, made by tools/assets/make_fonts.sh).

#include "Assets.h"
#include "boundary/CheckedFileReader.h"
#include "boundary/CheckedFileWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
// Through the one checked writer: whole or not at all, and only over a regular file. Why
// not, or empty.
juce::String writeIfChanged(const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Read through the checked reader, which refuses a FIFO at once instead of waiting for a
    // writer; a file larger than the new bytes differs from them anyway.
    juce::MemoryBlock existing;
    if (vortel::CheckedFileReader::read(file, bytes.getSize(), existing).wasOk() && existing == bytes)
        return {};
    return vortel::CheckedFileWriter::write(file, bytes).getErrorMessage();
}

int fail(const juce::String& message)
{
    std::fprintf(stderr, "ravo-assets: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File source(RAVO_SOURCE_DIR);
    juce::File outDir;
    juce::File fontDir = source.getChildFile("resources/fonts");
    juce::File sheetFile;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue)
            outDir = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (arg == "--fonts" && hasValue)
            fontDir = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (arg == "--contact-sheet" && hasValue)
            sheetFile = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else
            return fail("usage: ravo-assets [--out DIR] [--fonts DIR] [--contact-sheet FILE.png]");
    }
    if (outDir == juce::File() && sheetFile == juce::File())
        outDir = source.getChildFile("resources/gui");

    ravoassets::Fonts fonts;
    if (!ravoassets::loadFonts(fontDir, fonts))
        return fail("cannot load OpenSans-Regular.ttf and OpenSans-Bold.ttf from " +
                    fontDir.getFullPathName());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto assets = ravoassets::generateAll(fonts);

    if (outDir != juce::File())
    {
        if (!outDir.createDirectory())
            return fail("cannot create " + outDir.getFullPathName());
        const auto files = ravoassets::encodeAll(assets);
        for (size_t i = 0; i < assets.size(); ++i)
            if (const auto error = writeIfChanged(outDir.getChildFile(assets[i].name), files[i]);
                error.isNotEmpty())
                return fail(error);
        std::printf("ravo-assets: %d files in %s\n", static_cast<int>(assets.size()),
                    outDir.getFullPathName().toRawUTF8());
    }
    if (sheetFile != juce::File())
    {
        const auto sheet = ravoassets::makeContactSheet(assets, fonts);
        if (const auto error = writeIfChanged(sheetFile, ravoassets::encodePng(sheet)); error.isNotEmpty())
            return fail(error);
        std::printf("ravo-assets: contact sheet %s (%d x %d)\n", sheetFile.getFullPathName().toRawUTF8(),
                    sheet.getWidth(), sheet.getHeight());
    }
    std::printf("ravo-assets: %.1f s\n", (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    return 0;
}
