// The main panel's builder: walks the layout tables (MainPanelLayout.cpp) in order and
// creates, binds and places every section, control, label and decoration. The order of
// the steps is the z-order of the panel.
#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"
#include "gui/AssetManifest.h"
#include "gui/VortelLookAndFeel.h"

namespace
{
namespace L = ravo::layout;
namespace colours = vortel::colours;

// True only for a non-null parameter whose normalised value is at least 0.5, so a null parameter
// counts as off and callers can pass optional parameters without checking them first.
bool isOn(const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr && parameter->getValue() >= 0.5f;
}

// The font size, weight, justification, text colour and click handling that a label style resolves
// to; styleLabels applies it once each label has its parent.
struct LabelLook
{
    float height;
    bool bold;
    juce::Justification justification;
    juce::uint32 colour;
    // When true, styleLabels makes the label transparent to the mouse, so clicks reach whatever
    // lies underneath; scale numbers, option labels and small captions keep their clicks.
    bool ignoresClicks;
};

// Starts from the caption look, replaces it according to the style, then lets an explicit left,
// right or centred alignment in the entry override the style's justification; any other alignment
// keeps the style's. Example: an optionLabel entry with Align::centred ends as 11.5 regular,
// centred, clickable.
LabelLook lookOf(const L::LabelLayout& entry)
{
    using S = L::LabelStyle;
    const auto centred = juce::Justification::centred;
    // The caption case leaves this default untouched.
    LabelLook look{13.0f, true, centred, colours::panelText, true};
    switch (entry.style)
    {
    case S::caption:
        break;
    case S::scaleNumber:
        look = {9.5f, false, juce::Justification::left, colours::panelText, false};
        break;
    case S::optionLabel:
        look = {11.5f, false, juce::Justification::left, colours::panelText, false};
        break;
    case S::smallCaption:
        look = {11.5f, true, centred, colours::panelText, false};
        break;
    case S::pageLabel:
        look = {14.0f, false, centred, colours::pageLabelText, true};
        break;
    case S::effectsLabel:
        // Only an effects label whose text is exactly "FX" is bold at 14; every other effects
        // label is regular at 12.5.
        look = juce::String(entry.text) == "FX"
                   ? LabelLook{14.0f, true, centred, colours::effectsLabelText, true}
                   : LabelLook{12.5f, false, centred, colours::effectsLabelText, true};
        break;
    case S::moduleLabel:
        // This colour never reaches a module label, because styleLabels skips the colour for that
        // style and addLabels sets moduleLabelColour instead.
        look = {12.5f, true, centred, colours::echoModuleLabel, true};
        break;
    }
    if (entry.align == L::Align::left)
        look.justification = juce::Justification::left;
    else if (entry.align == L::Align::right)
        look.justification = juce::Justification::right;
    else if (entry.align == L::Align::centred)
        look.justification = centred;
    return look;
}

// The module labels take their plate's colour.
juce::uint32 moduleLabelColour(L::EffectModule module)
{
    // Every module other than echo and phaser shares one label colour.
    switch (module)
    {
    case L::EffectModule::echo:
        return colours::echoModuleLabel;
    case L::EffectModule::phaser:
        return colours::phaserModuleLabel;
    default:
        return colours::otherModuleLabel;
    }
}
} // namespace

// Looks the name up in the asset manifest and turns the entry's position in the manifest into an
// index into the processor's shared image table. Only the first numGuiImages manifest entries have
// a loaded image; an unknown name or a later entry gives a null Image. Example: an asset at
// manifest index 3 with numGuiImages at 10 returns images[3].
juce::Image RavoPluginWindow::imageNamed(const char* name) const
{
    const auto* asset = vortel::findAsset(name);
    if (asset == nullptr)
        return {};
    const auto index = static_cast<std::size_t>(asset - vortel::assetManifest);
    if (index < vortel::numGuiImages)
        return processor->getSharedData()->getImages()->images[index];
    return {};
}

// Linear search by the address of the layout entry, not by its contents, so it finds only controls
// built from that exact table entry during this build; anything not yet built gives null.
juce::Component* RavoPluginWindow::controlFor(const L::ControlLayout& entry) const
{
    for (const auto& [built, component] : builtControls)
        if (built == &entry)
            return component;
    return nullptr;
}

void RavoPluginWindow::buildMainPanel()
{
    // The knobs, buttons, boxes and option icons come from fixed pools, so a rebuild reuses the
    // same slots from index 0. builtControls is emptied so controlFor cannot return controls from
    // an earlier build.
    knobsUsed = buttonsUsed = boxesUsed = optionIconsUsed = 0;
    builtControls.clear();

    // The controls and their sections, in the panel's z-order: the upper panel, the page
    // buttons, the wheel area, page 1, the effects master and the effect modules.
    const auto& upper = L::upperSections();
    // Upper sections take the first section slots and the extra-page sections follow at offset
    // upper.size(); sections.at throws if the pool is too small.
    for (std::size_t s = 0; s < upper.size(); ++s)
        addSection(sections.at(s), upper[s]);
    addPageButtons();
    for (const auto& entry : L::wheelArea())
        addControl(entry, *this, &wheelAreaList);
    for (const auto& entry : L::extraPageControls())
        addControl(entry, *this, &extraPageList);
    const auto& extra = L::extraPageSections();
    for (std::size_t s = 0; s < extra.size(); ++s)
        addSection(sections.at(upper.size() + s), extra[s]);
    addEffectsMaster();
    for (const auto& entry : L::effectControls())
        addControl(entry, routingWindow.getModule(static_cast<int>(entry.module)), nullptr);
    addEffectsArea();

    // Every parameter control's display, listeners and stored lock.
    knobPass();
    buttonPass();

    // Labels are added to their parents only in styleLabels, so they sit above every control and
    // decoration made before that call.
    removeLabels();
    addAllLabels();
    styleLabels();

    // The first colouring; the stored locks once more a second later.
    labelsBuilt = true;
    prepareLabelRefresh();
    installClickActions();
    refreshFromParameters(true);
    startTimer(lockTimer, 1000);

    // Click areas come after the labels so that they lie above the captions and receive the
    // clicks; they rely on controlFor, so every control must already be built.
    addClickAreas();
    addKeyboard();

    // The envelope selector stays above everything made after its section, and only the
    // current page shows.
    envelopeSelector.toFront(false);
    // Children added with addChildComponent start hidden and the others start visible, so
    // visibility is settled once, after everything exists.
    updatePageVisibility();
}

void RavoPluginWindow::addPageButtons()
{
    // One toggle per table entry, taken from the button pool; pageButtons is indexed by page
    // number.
    for (std::size_t page = 0; page < L::pageButtons().size(); ++page)
    {
        auto& button = buttons.at(buttonsUsed++);
        pageButtons.at(page) = &button;
        const auto& entry = L::pageButtons()[page];
        addAndMakeVisible(button);
        button.setupImageButton(imageNamed("keys_off.png"), imageNamed("keys_on.png"), entry.position.x,
                                entry.position.y, &controlBindings);
        button.setImageScale(2);
        button.setClickingTogglesState(true);
        // A click on the button that is already on would toggle it off, but updatePageVisibility
        // sets every page toggle from the stored page, so exactly one stays on.
        button.onClick = [this, page]
        {
            processor->setPanelPage(static_cast<int>(page));
            updatePageVisibility();
        };
        // dontSendNotification keeps onClick from firing during the build.
        button.setToggleState(processor->getPanelPage() == static_cast<int>(page),
                              juce::dontSendNotification);
    }
}

// The effects master rocker, on while any effect is on.
void RavoPluginWindow::addEffectsMaster()
{
    const auto& parameters = processor->getRavoParameters();
    // The rocker is not attached to a parameter here; its first state is on if any of the four
    // effect enables is on, and a null enable counts as off.
    effectsMaster = &buttons.at(buttonsUsed++);
    addAndMakeVisible(*effectsMaster);
    effectsMaster->setupImageButton(imageNamed("fx_off.png"), imageNamed("fx_on.png"),
                                    L::effectsRockerPosition.x, L::effectsRockerPosition.y);
    effectsMaster->setImageScale(2);
    effectsMaster->setClickingTogglesState(true);
    effectsMaster->setToggleState(isOn(parameters.driveEnable) || isOn(parameters.phaserEnable) ||
                                      isOn(parameters.echoEnable) || isOn(parameters.springEnable),
                                  juce::dontSendNotification);
}

// The effects page's background and the routing window, shown with their page.
void RavoPluginWindow::addEffectsArea()
{
    // Added hidden; updatePageVisibility shows it only on page 2.
    addChildComponent(effectsBackground);
    effectsBackground.setImage(imageNamed("indent.png"));
    effectsBackground.setBounds(L::effectsBackgroundBounds);
    addChildComponent(routingWindow);
    routingWindow.setBounds(L::routingWindowBounds);
    // The window listens for both change and action messages from the routing window.
    routingWindow.addChangeListener(this);
    routingWindow.addActionListener(this);
}

// The labels and marks of a previous build go, with the refresh's sets that held them.
void RavoPluginWindow::removeLabels()
{
    // pendingLabels, labelSets and iconPairs hold raw pointers to the labels and icons owned by
    // the lists below, so they are emptied together with them. Clearing an owning list deletes its
    // labels, and a deleted JUCE component leaves its parent.
    pendingLabels.clear();
    labelSets.clear();
    iconPairs.clear();
    labelsBuilt = false;
    for (auto* list : {&captionLabels, &scaleLabels, &optionLabels, &smallCaptionLabels, &pageLabels,
                       &effectsLabelList, &moduleLabels})
        list->clear();
    sliderMarks.clear();
    knobMarks.clear();
}

// Labels and decorations, in table order.
void RavoPluginWindow::addAllLabels()
{
    // Follows the order of buildMainPanel. Upper-section labels get no page list, so they stay
    // visible on every page, while extra-page labels join extraPageList.
    for (const auto& section : L::upperSections())
        for (const auto& entry : section.controls)
            addLabels(entry, *this, nullptr);
    for (const auto& pageButton : L::pageButtons())
        makeLabel(pageButton.label, *this, nullptr);
    for (const auto& entry : L::wheelArea())
        addLabels(entry, *this, &wheelAreaList);
    for (const auto& entry : L::extraPageControls())
        addLabels(entry, *this, &extraPageList);
    for (const auto& section : L::extraPageSections())
        for (const auto& entry : section.controls)
            addLabels(entry, *this, &extraPageList);
    for (const auto& label : L::effectsLabels())
        makeLabel(label, *this, nullptr);
    for (const auto& entry : L::effectControls())
        addLabels(entry, routingWindow.getModule(static_cast<int>(entry.module)), nullptr);
}

// The click areas over the key buttons and their captions, and over the envelope
// section's header.
void RavoPluginWindow::addClickAreas()
{
    // Click-area slots are used in table order, one for each entry that has a non-empty clickArea
    // and a built control; entries without a control use no slot. addMouseListener with true
    // forwards mouse events from the area and its children to the button, so clicking the caption
    // acts like clicking the button.
    std::size_t area = 0;
    for (const auto* entry : L::allControls())
        if (!entry->clickArea.isEmpty())
            if (auto* button = controlFor(*entry))
            {
                auto& clickArea = clickAreas.at(area++);
                addAndMakeVisible(clickArea);
                clickArea.setBounds(entry->clickArea);
                clickArea.addMouseListener(button, true);
            }
    // The header area takes the next free slot; clickAreas.at throws if no slot is left after the
    // key areas.
    auto& headerArea = clickAreas.at(area);
    addAndMakeVisible(headerArea);
    headerArea.setBounds(L::envelopeHeaderArea);
    headerArea.onClick = [this]
    {
        // 1 - page flips between 0 and 1, the same action as the envelope selector.
        processor->setEnvelopePage(1 - processor->getEnvelopePage());
        updateEnvelopeCaption();
    };
}

// The on-screen keyboard, shown on page 0 only.
void RavoPluginWindow::addKeyboard()
{
    // Added hidden; updatePageVisibility shows it only on page 0.
    addChildComponent(keyboard);
    keyboard.setKeyWidth(42.0f);
    keyboard.setScrollButtonWidth(14);
    keyboard.setBounds(L::keyboardBounds);
    keyboard.setBlackNoteLengthProportion(0.6f);
    keyboard.setLowestVisibleKey(36);
}

void RavoPluginWindow::addSection(vortel::SectionBox& section, const L::SectionLayout& entry)
{
    addAndMakeVisible(section);
    section.setBounds(entry.bounds);
    section.setTitle(entry.title);
    section.setStyle(static_cast<int>(entry.style));
    if (entry.rightEdge)
        section.setRightEdge();
    // Only extra-page sections join extraPageList, to be hidden away from page 1; the others have
    // no page list and stay visible.
    auto* pageList = entry.page == L::PageGroup::extraPage ? &extraPageList : nullptr;
    if (pageList != nullptr)
        pageList->addIfNotAlreadyThere(&section);

    const bool isEnvelope = entry.switchesEnvelopes;
    // envelopeSection ends up pointing at the last section flagged switchesEnvelopes. The selector
    // is added right after that section, so it lies above it, and buildMainPanel later raises it
    // above the rest.
    if (isEnvelope)
    {
        envelopeSection = &section;
        addAndMakeVisible(envelopeSelector);
        envelopeSelector.setBounds(L::envelopeSwitchBounds);
        envelopeSelector.onClick = [this]
        {
            processor->setEnvelopePage(1 - processor->getEnvelopePage());
            updateEnvelopeCaption();
        };
    }

    // The waveform symbols over the DCO's key buttons come right after the buttons.
    std::vector<const L::ControlLayout*> iconsPending;
    // Places a WaveformIcon from the dcoWaveIcons pool for each non-clickable waveform decoration
    // of the controls waiting in the list, then empties the list.
    auto addPendingIcons = [this, &iconsPending]
    {
        std::size_t icon = 0;
        for (const auto* owner : iconsPending)
            for (const auto& decoration : owner->decorations)
                if (decoration.kind == L::DecorationKind::waveformIcon && !decoration.clickable)
                {
                    auto& waveform = dcoWaveIcons.at(icon++);
                    addAndMakeVisible(waveform);
                    waveform.setWaveform(decoration.waveformType);
                    waveform.setBounds(decoration.bounds);
                }
        iconsPending.clear();
    };
    // Consecutive controls that carry icons pile up, and the next control without one flushes
    // their icons first. Example: buttons A and B with icons, then knob C; A and B are added, then
    // their icons, then C, so the icons lie above both buttons and below C.
    for (const auto& control : entry.controls)
    {
        const bool hasIcon = std::any_of(
            control.decorations.begin(), control.decorations.end(),
            [](const auto& d) { return d.kind == L::DecorationKind::waveformIcon && !d.clickable; });
        if (!hasIcon && !iconsPending.empty())
            addPendingIcons();
        addControl(control, *this, pageList);
        if (hasIcon)
            iconsPending.push_back(&control);
        // Faders are stored at their index within the section's controls; the dynamic_cast gives
        // null for controls that are not knobs, and envelopeFaders.at throws if the section has
        // more controls than slots.
        if (isEnvelope)
            envelopeFaders.at(static_cast<std::size_t>(&control - entry.controls.data())) =
                dynamic_cast<vortel::VortelKnob*>(controlFor(control));
    }
    // Flushes the icons of a run of buttons that ends the section.
    addPendingIcons();

    // Sets the first fader visibility and the title for the stored envelope page.
    if (isEnvelope)
        updateEnvelopeCaption();
}

void RavoPluginWindow::addControl(const L::ControlLayout& entry, juce::Component& parent,
                                  juce::Array<juce::Component*>* pageList)
{
    // Parameters are found by their name in the table; the jassert fires only in debug builds, and
    // in a release build a name that is not found leaves the control without a parameter.
    auto* parameter =
        entry.parameter != nullptr ? processor->getRavoParameters().find(entry.parameter) : nullptr;
    jassert(entry.parameter == nullptr || parameter != nullptr);
    const auto pictures = L::picturesOf(entry.kind);
    juce::Component* made = nullptr;

    if (entry.kind == L::ControlKind::lever)
    {
        // bendLever is taken when it is still null or already this same pool slot, so on a rebuild
        // the first lever remains the bend lever and any other lever becomes modLever; the frame
        // is chosen to match.
        auto& lever = knobs.at(knobsUsed++);
        (bendLever == nullptr || bendLever == &lever ? bendLever : modLever) = &lever;
        auto& frame = bendLever == &lever ? bendWheelFrame : modWheelFrame;
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(&lever);
        // Added hidden, so it shows only once updatePageVisibility reaches it through a page list.
        parent.addChildComponent(lever);
        // The lever gets no parameter and reports to the window itself; it never joins knobList,
        // so knobPass leaves it alone.
        lever.attachParameter(nullptr, imageNamed(pictures.normal), pictures.frames, entry.position.x,
                              entry.position.y);
        lever.setImageScale(2);
        lever.addListeners(this, this);
        lever.setBubbleMode(vortel::VortelKnob::noDisplayMode, this);
        // The frame is added after the lever, so it lies above it.
        for (const auto& decoration : entry.decorations)
            if (decoration.kind == L::DecorationKind::wheelFrame)
            {
                if (pageList != nullptr)
                    pageList->addIfNotAlreadyThere(&frame);
                parent.addChildComponent(frame);
                frame.setImage(imageNamed("scews_x2.png"));
                frame.setBounds(decoration.bounds);
            }
        made = &lever;
    }
    else if (L::isKnob(entry.kind))
    {
        auto& knob = knobs.at(knobsUsed++);
        knobList.add(&knob);
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(&knob);
        parent.addAndMakeVisible(knob);
        knob.attachParameter(parameter, imageNamed(pictures.normal), pictures.frames, entry.position.x,
                             entry.position.y);
        if (pictures.frames < 129)
            knob.setFrameSourceParameter(parameter);
        made = &knob;
        // The echo rate steps by 0.05 (21 positions from 0 to 1) while synced, otherwise once per
        // parameter step; for example 100 steps gives an interval of 0.01. lastEchoSync means the
        // range is set only when the sync state differs from the last one applied.
        if (parameter == processor->getRavoParameters().echoRate)
        {
            echoRateKnob = &knob;
            const int synced = isOn(processor->getRavoParameters().echoSync) ? 1 : 0;
            if (synced != lastEchoSync)
            {
                lastEchoSync = synced;
                knob.setRange(0.0, 1.0, synced ? 0.05 : 1.0 / parameter->getNumSteps());
            }
        }
    }
    else if (L::isButton(entry.kind))
    {
        auto& button = buttons.at(buttonsUsed++);
        buttonList.add(&button);
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(&button);
        parent.addAndMakeVisible(button);
        button.attachParameter(parameter, imageNamed(pictures.normal), imageNamed(pictures.on),
                               entry.position.x, entry.position.y);
        made = &button;
    }
    else
    {
        // A box and its frame share one index, so frame i always surrounds box i; the frame is
        // added first, so it lies beneath the box.
        const auto index = boxesUsed++;
        auto& frame = boxFrames.at(index);
        auto& box = boxes.at(index);
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(&frame);
        parent.addAndMakeVisible(frame);
        frame.setBounds(entry.boxFrame);
        frame.setColours(juce::Colour(colours::boxFrameOutline), juce::Colour(colours::frameLowerOutline),
                         juce::Colour(colours::boxFrameFill));
        frame.setCornerRadius(2);
        boxList.add(&box);
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(&box);
        parent.addAndMakeVisible(box);
        box.clearItems();
        // JUCE combo box item ids must be non-zero, so id 0 in the table marks a separator.
        for (const auto& item : entry.items)
            if (item.id == 0)
                box.addSeparator();
            else
                box.addItemWithImage(item.text, item.id, {});
        box.attachParameter(parameter, entry.position.x, entry.position.y, entry.boxWidth);
        box.addListeners(&controlBindings, this);
        made = &box;
    }
    // Every branch sets made, so each entry built gets a non-null component.
    builtControls.push_back({&entry, made});

    // The brackets of the wheels follow their frames and knobs.
    for (const auto& decoration : entry.decorations)
    {
        // The wheel brackets are added after the control, so they lie above it.
        juce::Component* bracket = nullptr;
        if (decoration.kind == L::DecorationKind::pitchBracket)
            bracket = &pitchCaption;
        else if (decoration.kind == L::DecorationKind::modBracket)
            bracket = &modCaption;
        if (bracket != nullptr)
        {
            if (pageList != nullptr)
                pageList->addIfNotAlreadyThere(bracket);
            parent.addAndMakeVisible(*bracket);
            bracket->setBounds(decoration.bounds);
        }
    }
}

void RavoPluginWindow::knobPass()
{
    // Locks are matched by parameter name cut to 50 characters against the processor's stored set.
    const bool leftHanded = processor->isLeftHandedMouse();
    const auto locked = processor->getLockedParameters();
    for (auto* knob : knobList)
    {
        // Finds the layout entry of this knob by searching builtControls for the component.
        const auto* entry = [this, knob]() -> const L::ControlLayout*
        {
            for (const auto& [built, component] : builtControls)
                if (component == knob)
                    return built;
            return nullptr;
        }();
        jassert(entry != nullptr);
        const bool inModule = L::isEffectKnob(entry->kind);
        // Entries with no display get no bubble; effect knobs show their bubble inside their
        // module component and use the module menu; all others show it in the window.
        if (entry->bubbleMode == vortel::VortelKnob::noDisplayMode)
            knob->setBubbleMode(vortel::VortelKnob::noDisplayMode, this);
        else if (inModule)
        {
            knob->setBubbleMode(vortel::VortelKnob::bubbleKnobMode, knob->getParentComponent());
            knob->setModuleMenuMode();
        }
        else
            knob->setBubbleMode(vortel::VortelKnob::bubbleKnobMode, this);
        knob->addListeners(&controlBindings, this);
        knob->setPopupPlacement(2);
        knob->setBubbleAlpha(0.95f);
        knob->setImageScale(2);
        knob->setBubbleOffset(0.0f, static_cast<float>(entry->bubbleOffsetY));
        knob->setLeftHanded(leftHanded);
        knob->enableMidiLearn();
        if (auto* parameter = knob->getParameter();
            parameter != nullptr && locked.contains(parameter->getName(50)))
            knob->setLocked(true);
    }
}

void RavoPluginWindow::buttonPass()
{
    const bool leftHanded = processor->isLeftHandedMouse();
    const auto locked = processor->getLockedParameters();
    const auto& parameters = processor->getRavoParameters();
    for (auto* button : buttonList)
    {
        button->addListeners(&controlBindings, this);
        button->setImageScale(2);
        button->setLeftHanded(leftHanded);
        if (auto* parameter = button->getParameter();
            parameter != nullptr && locked.contains(parameter->getName(50)))
            button->setLocked(true);
        const auto* parameter = button->getParameter();
        // Only the four effect enable buttons use the module menu mode.
        if (parameter == parameters.driveEnable || parameter == parameters.echoEnable ||
            parameter == parameters.springEnable || parameter == parameters.phaserEnable)
            button->setModuleMenuMode();
    }
}

void RavoPluginWindow::addLabels(const L::ControlLayout& entry, juce::Component& parent,
                                 juce::Array<juce::Component*>* pageList)
{
    auto* control = controlFor(entry);
    const auto& parameters = processor->getRavoParameters();
    auto* parameter = entry.parameter != nullptr ? parameters.find(entry.parameter) : nullptr;
    const auto x = entry.position.x, y = entry.position.y;
    // Any refresh value other than never or extraPage maps to always.
    const auto when = entry.labelRefresh == L::LabelRefresh::never       ? LabelSet::When::never
                      : entry.labelRefresh == L::LabelRefresh::extraPage ? LabelSet::When::extraPageOnly
                                                                         : LabelSet::When::always;
    // A set of the row's scale numbers or option labels, with the row's rules.
    auto setOf = [&](bool options)
    {
        LabelSet set{parameter, {}, options};
        set.when = when;
        if (options)
        {
            set.lastIndex = LabelSet::neverColoured;
            set.reversed = entry.reversedOptions;
            set.recolourWhenForced = entry.recolourWhenForced;
            set.clickIsGesture = entry.labelClickIsGesture;
        }
        else if (entry.secondEnvelopeParameter != nullptr)
        {
            set.secondParameter = parameters.find(entry.secondEnvelopeParameter);
        }
        return set;
    };

    // A fader's caption and its scale of "0", "5" and "10", bottom first.
    if (entry.faderCaption != nullptr)
        makeLabel({L::LabelStyle::caption, entry.faderCaption, {x - 10, y - 17, 72, 20}}, parent, pageList);
    // Each scale is its own set of three labels: "0" at y + 85, "5" at y + 41 and "10" at y - 4;
    // for y = 200 those are 285, 241 and 196. The left scale sits at x - 6, left-aligned, and the
    // right one at x + 38, right-aligned.
    auto addScale = [&](int labelX, L::Align align)
    {
        auto set = setOf(false);
        const int rows[] = {y + 85, y + 41, y - 4};
        const char* texts[] = {"0", "5", "10"};
        for (int i = 0; i < 3; ++i)
            set.labels.push_back(&makeLabel(
                {L::LabelStyle::scaleNumber, texts[i], {labelX, rows[i], 20, 24}, align}, parent, pageList));
        labelSets.push_back(std::move(set));
    };
    if (entry.scale == L::ScaleSide::left || entry.scale == L::ScaleSide::both)
        addScale(x - 6, L::Align::left);
    if (entry.scale == L::ScaleSide::right || entry.scale == L::ScaleSide::both)
        addScale(x + 38, L::Align::right);

    // Captions, knob numbers and option labels as listed.
    auto numbers = setOf(false);
    auto options = setOf(true);
    // Scale numbers go to the numbers set and clickable labels to the options set; a label lit
    // while on also gets its own set, which lights index 0 while the parameter is on and none
    // otherwise.
    for (const auto& label : entry.labels)
    {
        auto& made = makeLabel(label, parent, pageList);
        if (label.style == L::LabelStyle::moduleLabel)
            made.setColour(juce::Label::textColourId, juce::Colour(moduleLabelColour(entry.module)));
        if (label.style == L::LabelStyle::scaleNumber)
            numbers.labels.push_back(&made);
        else if (label.clickable)
            options.labels.push_back(&made);
        if (label.litWhileOn)
        {
            LabelSet lit{parameter, {&made}, true};
            lit.lastIndex = LabelSet::neverColoured;
            lit.litLabel = [parameter] { return isOn(parameter) ? 0 : -1; };
            labelSets.push_back(std::move(lit));
        }
    }
    // A set with no labels is not stored.
    if (!numbers.labels.empty())
        labelSets.push_back(std::move(numbers));

    // Decorations drawn around the control, under the controls they frame.
    using D = L::DecorationKind;
    // The switch's clickable symbols, first the one that selects 0.
    std::vector<vortel::WaveformIcon*> switchIcons;
    for (const auto& decoration : entry.decorations)
    {
        juce::Component* drawn = nullptr;
        // The brackets and lines are single shared components, so when several entries use the
        // same kind, the last one added decides its bounds and parent.
        switch (decoration.kind)
        {
        case D::pwmBracket:
            drawn = &pwmCaption;
            break;
        case D::subOscBracket:
            drawn = &subOscCaption;
            break;
        case D::envelopeBracket:
            drawn = &envelopeCaption;
            break;
        case D::octaveBracket:
            drawn = &octaveCaption;
            break;
        case D::monoLegatoLine:
            drawn = &monoLegatoCaption;
            break;
        case D::horizontalLine:
            drawn = &horizontalCaption;
            break;
        case D::extraSeparator:
            drawn = &extraSeparator;
            break;
        case D::waveformIcon:
            if (decoration.clickable)
            {
                auto* icon = &optionIcons.at(optionIconsUsed++);
                icon->setWaveform(decoration.waveformType);
                switchIcons.push_back(icon);
                drawn = icon;
            }
            break;
        // These are placed by addControl, so nothing is drawn here.
        case D::pitchBracket:
        case D::modBracket:
        case D::wheelFrame:
            break;
        }
        if (drawn == nullptr)
            continue;
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(drawn);
        parent.addAndMakeVisible(*drawn);
        drawn->setBounds(decoration.bounds);
        // Raises the control back above its PWM bracket.
        if (decoration.kind == D::pwmBracket && control != nullptr)
            control->toFront(false);
        // Any lever switch at the same x as this control is raised above the envelope bracket.
        if (decoration.kind == D::envelopeBracket)
            for (const auto* other : L::allControls())
                if (other->kind == L::ControlKind::leverSwitch && other->position.x == x)
                    if (auto* lever = controlFor(*other))
                        lever->toFront(false);
    }
    if (!options.labels.empty())
        labelSets.push_back(std::move(options));
    // Only exactly two clickable symbols make a pair; any other count makes none.
    if (switchIcons.size() == 2)
        iconPairs.push_back({parameter, switchIcons[0], switchIcons[1], entry.recolourWhenForced});

    // Scale marks under the faders they span and around knobs.
    if (entry.sliderMarks > 0 && control != nullptr)
    {
        // Marks spanning several faders are drawn, then any fader on the same row whose x lies
        // strictly inside the span is raised above them. Example: a 30-wide control at x 100 with
        // 3 marks spans 95 to 200, so faders at x 101 to 199 are raised.
        addSliderIncrements(*control, entry.sliderMarks);
        const auto span = sliderMarks.getLast()->getBounds();
        for (const auto* other : L::allControls())
            if (other->kind == L::ControlKind::fader && other->position.y == y &&
                span.getX() < other->position.x && other->position.x < span.getRight())
                if (auto* fader = controlFor(*other))
                    fader->toFront(false);
    }
    if (entry.knobMarks && control != nullptr)
    {
        addKnobIncrements(*control);
        // The knob marks join the page list, so they hide together with their knob.
        if (pageList != nullptr)
            pageList->addIfNotAlreadyThere(knobMarks.getLast());
    }
}

vortel::VortelLabel& RavoPluginWindow::makeLabel(const L::LabelLayout& entry, juce::Component& parent,
                                                 juce::Array<juce::Component*>* pageList)
{
    using S = L::LabelStyle;
    // Any style not listed before falls through to moduleLabels.
    auto& list = entry.style == S::caption        ? captionLabels
                 : entry.style == S::scaleNumber  ? scaleLabels
                 : entry.style == S::optionLabel  ? optionLabels
                 : entry.style == S::smallCaption ? smallCaptionLabels
                 : entry.style == S::pageLabel    ? pageLabels
                 : entry.style == S::effectsLabel ? effectsLabelList
                                                  : moduleLabels;
    // The list owns the label; the label is not put on its parent until styleLabels runs, and the
    // reference returned stays valid while the list holds it.
    auto* label = list.add(new vortel::VortelLabel({}, entry.text));
    label->setBounds(entry.bounds);
    if (pageList != nullptr)
        pageList->addIfNotAlreadyThere(label);
    pendingLabels.push_back({label, entry, &parent});
    return *label;
}

void RavoPluginWindow::styleLabels()
{
    // Each label joins its parent here, above everything made earlier. Module labels keep the
    // colour addLabels gave them.
    for (const auto& pending : pendingLabels)
    {
        auto& label = *pending.label;
        const auto look = lookOf(pending.entry);
        pending.parent->addAndMakeVisible(label);
        label.setJustificationType(look.justification);
        label.setFont(vortel::VortelLookAndFeel::fontFor({look.bold, look.height, 0.0f}));
        if (pending.entry.style != L::LabelStyle::moduleLabel)
            label.setColour(juce::Label::textColourId, juce::Colour(look.colour));
        if (look.ignoresClicks)
            label.setInterceptsMouseClicks(false, false);
        // A page label is turned a quarter turn about the centre of its layout bounds, so its text
        // reads vertically.
        if (pending.entry.style == L::LabelStyle::pageLabel)
            label.setTransform(juce::AffineTransform::rotation(
                -juce::MathConstants<float>::halfPi, static_cast<float>(pending.entry.bounds.getCentreX()),
                static_cast<float>(pending.entry.bounds.getCentreY())));
    }
    // Emptied so that the next build starts with no pending labels.
    pendingLabels.clear();
}

void RavoPluginWindow::addSliderIncrements(juce::Component& slider, int n)
{
    // Marks ignore the mouse and are always children of the window, whatever parent the slider
    // has.
    auto* marks = sliderMarks.add(new vortel::SliderIncrements());
    marks->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(marks);
    // Spans n sliders spaced width + 2 apart, starting 5 to the left; for a 30-wide slider and n =
    // 3 the width is 3 * 32 + 9 = 105.
    marks->setBounds(slider.getX() - 5, slider.getY(), n * (slider.getWidth() + 2) + 9, slider.getHeight());
    slider.toFront(false);
}

void RavoPluginWindow::addKnobIncrements(juce::Component& knob)
{
    auto* marks = knobMarks.add(new vortel::KnobIncrements());
    // Eleven marks over a 1.5 pi sweep from -1.25 pi to 0.25 pi, so 0.15 pi apart.
    marks->numMarks = 11;
    marks->startAngle = -1.25f * juce::MathConstants<float>::pi;
    marks->endAngle = 0.25f * juce::MathConstants<float>::pi;
    marks->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(marks);
    marks->setBounds(knob.getBounds());
    knob.toFront(false);
}

void RavoPluginWindow::updatePageVisibility()
{
    // The wheel area shows on pages 0 and 1, the extra controls only on page 1, the keyboard only
    // on page 0, and the effects parts only on page 2.
    const int page = processor->getPanelPage();
    for (auto* component : wheelAreaList)
        component->setVisible(page == 0 || page == 1);
    for (auto* component : extraPageList)
        component->setVisible(page == 1);
    keyboard.setVisible(page == 0);
    const bool effects = page == 2;
    effectsBackground.setVisible(effects);
    routingWindow.setVisible(effects);
    if (effectsMaster != nullptr)
        effectsMaster->setVisible(effects);
    for (auto* label : effectsLabelList)
        label->setVisible(effects);
    // Checked for null, since the page buttons may not exist yet when this runs.
    for (std::size_t i = 0; i < pageButtons.size(); ++i)
        if (pageButtons[i] != nullptr)
            pageButtons[i]->setToggleState(page == static_cast<int>(i), juce::dontSendNotification);
}

void RavoPluginWindow::updateEnvelopeCaption()
{
    // The first four faders show for envelope 0 and the rest for envelope 1; for example fader 5
    // shows only while the envelope page is not 0.
    const int envelope = processor->getEnvelopePage();
    for (std::size_t i = 0; i < envelopeFaders.size(); ++i)
        if (envelopeFaders[i] != nullptr)
            envelopeFaders[i]->setVisible((i < 4) == (envelope == 0));
    if (envelopeSection != nullptr)
    {
        envelopeSection->setTitle(envelope == 0 ? "ENV 1" : "ENV 2");
        envelopeSection->repaint();
    }
    envelopeSelector.flipped = envelope != 0;
    envelopeSelector.repaint();
    // Forces a label refresh for the faders now showing.
    refreshFromParameters(true);
}

std::vector<vortel::VortelLabel*> RavoPluginWindow::getLabels() const
{
    // Collected in the fixed order of the lists, not in creation order.
    std::vector<vortel::VortelLabel*> all;
    for (const auto* list : {&captionLabels, &scaleLabels, &optionLabels, &smallCaptionLabels, &pageLabels,
                             &effectsLabelList, &moduleLabels})
        for (auto* label : *list)
            all.push_back(label);
    return all;
}
