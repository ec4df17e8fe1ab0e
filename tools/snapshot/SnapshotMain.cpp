// ravo-snapshot --out DIR [--page N] [--envelope N]: opens the editor of a fresh
// processor and writes it at scale 1 (1200 x 625) and scale 2 (2400 x 1250) to
// DIR/editor-scale1.png and DIR/editor-scale2.png.
#include "boundary/CheckedFileWriter.h"
#include "core/PluginNotifications.h"
#include "core/RavoProcessor.h"
#include "editor/RavoEditor.h"

#include <iostream>
#include <memory>

namespace
{
// Empty on success, else why the picture was not written (what was there is kept).
juce::String writePng(const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream(image, png))
        return "cannot encode " + file.getFullPathName();
    return vortel::CheckedFileWriter::write(file, png.getData(), png.getDataSize()).getErrorMessage();
}

int run(const juce::StringArray& args)
{
    juce::File folder;
    int page = 0, envelope = 0;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--help")
        {
            std::cout << "ravo-snapshot --out DIR [--page 0|1|2] [--envelope 0|1]\n";
            return 0;
        }
        if (i + 1 >= args.size())
            break;
        if (args[i] == "--out")
            folder = juce::File::getCurrentWorkingDirectory().getChildFile(args[++i]);
        else if (args[i] == "--page")
            page = args[++i].getIntValue();
        else if (args[i] == "--envelope")
            envelope = args[++i].getIntValue();
    }
    if (folder == juce::File())
    {
        std::cerr << "ravo-snapshot: --out DIR is required\n";
        return 2;
    }
    if (!folder.createDirectory())
    {
        std::cerr << "ravo-snapshot: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    RavoProcessor processor;
    processor.setPanelPage(juce::jlimit(0, 2, page));
    processor.setEnvelopePage(juce::jlimit(0, 1, envelope));
    processor.setWindowSize(1.0);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());

    for (const int scale : {1, 2})
    {
        editor->setSize(RavoEditor::designWidth * scale, RavoEditor::designHeight * scale);
        const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile("editor-scale" + juce::String(scale) + ".png");
        if (const auto error = writePng(picture, file); error.isNotEmpty())
        {
            std::cerr << "ravo-snapshot: " << error << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // A tool fetches no notifications, whatever the settings name as server.
    vortel::PluginNotifications::switchOffInThisProcess();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    return run(args);
}
