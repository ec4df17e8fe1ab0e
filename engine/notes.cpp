// SynthEngine members (declared in ravo.h): MIDI messages, notes, the pedal, voice allocation,
// mono, legato and unison.
#include "engine/ravo.h"

namespace ravo
{
namespace
{
constexpr int controllerModWheel = 1;
constexpr int controllerSustain = 64;
constexpr int controllerAllSoundOff = 120;
constexpr int controllerResetAll = 121;
constexpr int controllerAllNotesOff = 123;
constexpr float controllerScale = 1.0f / 128.0f;
constexpr int pitchBendCentre = 64;
constexpr float pitchBendScale = 1.0f / 8192.0f;
} // namespace

// Only messages with fromOutside set are offered to the arpeggiator. When it consumes one, the
// engine stops here, so the key, pedal and controller handling below never sees it.
void SynthEngine::handleMidiMessage(const uint8_t msg[3], bool fromOutside) noexcept
{
    // Data bytes are seven bits; masking keeps a malformed message from indexing past
    // the 128-entry key tables.
    const uint8_t m[3] = {msg[0], static_cast<uint8_t>(msg[1] & 127), static_cast<uint8_t>(msg[2] & 127)};
    // Set for every message, including those the arpeggiator consumes and those the switch below
    // ignores.
    voicesMayBeActive = true;

    if (fromOutside && arpeggiator.handleMidiMessage(m))
        return;

    switch (m[0] & 0xf0)
    {
    case 0x80:
        noteOff(m);
        break;
    // A note-on with velocity 0 counts as a note-off, as MIDI allows.
    case 0x90:
        if (m[2] > 0)
            noteOn(m);
        else
            noteOff(m);
        break;
    case 0xb0:
        switch (m[1])
        {
        case controllerModWheel:
            modWheel.store(static_cast<float>(m[2]) * controllerScale, std::memory_order_relaxed);
            break;
        case controllerSustain:
            setSustain(m[2] != 0);
            break;
        // All sound off does a full reset(true) and then falls through, so the wheels and the
        // pedal are reset as well.
        case controllerAllSoundOff:
            reset(true);
            [[fallthrough]];
        case controllerResetAll:
            // The wheels go back to rest and the pedal to where "Hold" puts it: hosts
            // send these at every transport stop (the arpeggiator answers all notes off
            // with a reset too), and a held Hold must keep holding through them.
            modWheel.store(0.0f, std::memory_order_relaxed);
            pitchBend.store(0.0f, std::memory_order_relaxed);
            // With Hold on, the pedal is put down again instead of being released.
            setSustain(paramInt[EngineParam::hold] != 0);
            break;
        case controllerAllNotesOff:
            reset(false);
            break;
        default:
            break;
        }
        break;
    case 0xe0:
        // Fourteen-bit bend centred on 8192. For example, MSB 64 and LSB 0 gives 0; MSB 127 and
        // LSB 127 gives 8191 / 8192, about 0.9999; MSB 0 and LSB 0 gives -1.
        pitchBend.store(static_cast<float>((m[2] - pitchBendCentre) * 128 + m[1]) * pitchBendScale,
                        std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// Spreads the unison+1 copies evenly from -1 to +1. With unison 2, copies 0, 1 and 2 get -1, 0 and
// +1. Unison 0 returns 0 rather than dividing by zero.
float SynthEngine::unisonDetune(int j, int unison) const noexcept
{
    if (unison == 0)
        return 0.0f;
    return -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(unison);
}

void SynthEngine::noteOn(const uint8_t msg[3]) noexcept
{
    const int key = msg[1] & 127;
    const int velocity = msg[2];

    // No glide into the first note of a phrase.
    if (paramInt[EngineParam::glideMode] == 1 && heldNotes.length == 0 && sustainedCount == 0)
        glideCurrent = static_cast<float>(key);
    const float glideStart = glideCurrent;
    glideTarget = static_cast<float>(key);

    // The LFO is triggered only for the first held key, and only with a nonzero delay in automatic
    // mode.
    if (heldNotes.length == 0 && params[EngineParam::lfoDelay] > 0.0f &&
        paramInt[EngineParam::lfoMode] == SyncLfo::automatic)
        lfo.trigger(true);

    heldNotes.push(key);

    const int unison = paramInt[EngineParam::unison];

    // Mode 0 gives each of the unison+1 copies its own voice. The taken array stops two copies of
    // this note from landing on the same voice.
    if (paramInt[EngineParam::mode] == 0)
    {
        bool taken[maxVoices] = {};
        for (int j = 0; j <= unison; ++j)
        {
            const float detune = unisonDetune(j, unison);
            const int index = findVoice(key, taken);
            SynthVoice& voice = voices[index];

            if (voice.isActive() == 0)
            {
                startVoice(voice, key, velocity, glideStart, detune);
                // ageSetIndex steps round 0..numAgeSets-1, and only for voices started from idle.
                if (++ageSetIndex >= numAgeSets)
                    ageSetIndex = 0;
                applyAgeVariation(ageSetIndex, voice);
            }
            else
            {
                // The same key struck again, or a stolen voice: restart from where it is.
                voice.note = key;
                voice.gate = 1.0f;
                voice.env1.stage = EnvelopeStage::Attack;
                voice.env2.stage = EnvelopeStage::Attack;
                voice.newNote = true;
                // A zero velocity keeps the voice's previous velocity.
                if (velocity > 0)
                    voice.setVelocity(velocity);
                voice.sustained = false;
                voice.detune = detune;
                voice.glidePitch = glideStart;
            }
            taken[index] = true;
        }
        return;
    }

    // In the other modes, voices 0..unison all carry the one current note.
    SynthVoice& first = voices[0];
    // When voice 0 is already sounding this key (isActive of 3 or more), the repeated note-on is
    // ignored.
    if (first.isActive() >= 3 && first.note == key)
        return;

    // releaseVoice lowers any stage above Release to Release, so a stage at or below Release marks
    // a voice already let go. Only then, or with trigOff at 1, do the envelopes restart.
    const bool retrigger =
        paramInt[EngineParam::trigOff] == 1 || voices[unison].env1.stage <= EnvelopeStage::Release;

    // A full start happens when voice 0 is idle or the unison count differs from the one last
    // started with. Otherwise the running voices are retuned to the new key.
    if (first.isActive() == 0 || unisonUsed != unison + 1)
    {
        unisonUsed = unison + 1;
        for (int j = 0; j <= unison; ++j)
        {
            startVoice(voices[j], key, velocity, glideStart, unisonDetune(j, unison));
            applyAgeVariation(j, voices[j]);
        }
    }
    else
    {
        for (int j = 0; j <= unison; ++j)
        {
            voices[j].glidePitch = glideStart;
            retriggerVoice(voices[j], key, velocity, retrigger);
        }
    }

    // Voices beyond the current unison count are cut, for example after unison has been lowered.
    killVoicesAbove(unison);
}

void SynthEngine::noteOff(const uint8_t msg[3]) noexcept
{
    const int key = msg[1] & 127;
    const int releaseVelocity = msg[2];

    heldNotes.remove(key);
    // The latest key still held after removing this one, or negative when none is left.
    const int top = heldNotes.lastNote();

    if (paramInt[EngineParam::mode] == 0)
    {
        // Polyphonic: every voice on this key, so every unison copy, is released or sustained.
        for (int i = 0; i < voiceCount; ++i)
            if (voices[i].note == key)
                holdOrRelease(voices[i]);
        return;
    }

    // In mono with no key left, every active voice is released or sustained.
    if (top < 0)
    {
        for (int i = 0; i < voiceCount; ++i)
            if (voices[i].isActive() != 0)
                holdOrRelease(voices[i]);
        return;
    }

    // Monophonic with keys still held: fall back to the latest of them.
    const int unison = paramInt[EngineParam::unison];
    const float glideStart = glideCurrent;
    glideTarget = static_cast<float>(top);
    // The previous count is saved first because unisonUsed is updated before the loop below
    // compares against it.
    const int oldUnison = unisonUsed;
    unisonUsed = unison + 1;

    // Voice 0 already plays the fallback key. Only voices on other notes are released, and nothing
    // restarts.
    if (voices[0].note == top)
    {
        for (int i = 0; i < voiceCount; ++i)
            if (voices[i].isActive() != 0 && voices[i].note != top)
                releaseVoice(voices[i]);
        return;
    }

    const bool retrigger =
        paramInt[EngineParam::trigOff] == 1 || voices[0].env1.stage <= EnvelopeStage::Release;

    for (int j = 0; j <= unison; ++j)
    {
        SynthVoice& voice = voices[j];
        const float detune = unisonDetune(j, unison);

        if (voice.isActive() == 0 || oldUnison != unison + 1)
        {
            // The fallback note starts with the velocity of the key-off that caused it.
            startVoice(voice, top, releaseVelocity, glideStart, detune);
            applyAgeVariation(j, voice);
        }
        else
        {
            // The voice glides on from where it is.
            voice.note = top;
            voice.gate = 1.0f;
            if (retrigger)
            {
                voice.env1.stage = EnvelopeStage::Attack;
                voice.env2.stage = EnvelopeStage::Attack;
                voice.newNote = true;
            }
            voice.sustained = false;
            voice.detune = detune;
        }
    }

    killVoicesAbove(unison);
}

int SynthEngine::findVoice(int key, const bool* taken) noexcept
{
    // The same key struck again takes back its own voice.
    for (int i = 0; i < voiceCount; ++i)
    {
        SynthVoice& voice = voices[i];
        // A voice still marked newNote is passed over, so it can't be taken back by key.
        if (!taken[i] && !voice.newNote && voice.isActive() != 0 && voice.note == key)
            return i;
    }

    const int start = nextVoice;
    // nextVoice advances by one on each search, whichever voice is chosen, so the starting point
    // rotates.
    if (++nextVoice >= voiceCount)
        nextVoice = 0;

    // Round robin from nextVoice: the first free voice, else the quietest one to steal.
    // Voices this note-on has already taken never count.
    int best = -1;
    float bestScore = 0.0f;
    int i = start;
    for (int n = 0; n < voiceCount; ++n)
    {
        if (!taken[i])
        {
            SynthVoice& voice = voices[i];
            if (voice.isActive() == 0)
                return i;

            // The lower score is stolen: an earlier envelope stage in enum order comes first, and
            // within a stage the quieter VCA level comes first.
            const float score = static_cast<float>(voice.env1.stage) + voice.vcaCurrent;
            if (best < 0 || score < bestScore)
            {
                best = i;
                bestScore = score;
            }
        }
        if (++i >= voiceCount)
            i = 0;
    }

    // When every voice is already taken (more unison copies than voices), start is returned and
    // one voice is shared.
    return best >= 0 ? best : start;
}

void SynthEngine::startVoice(SynthVoice& voice, int key, int velocity, float glideStart,
                             float detune) noexcept
{
    voice.note = key;
    voice.setParameters(params);
    voice.setVelocity(velocity);
    voice.glidePitch = glideStart;
    voice.detune = detune;
    voice.vcaCurrent = 0.0f;
    // Both envelopes start from level 0 through StartAttack, with gate smoothing and VCA level
    // cleared.
    voice.env1.stage = EnvelopeStage::StartAttack;
    voice.env1.level = 0.0f;
    voice.env2.stage = EnvelopeStage::StartAttack;
    voice.env2.level = 0.0f;
    voice.gate = 1.0f;
    voice.sustained = false;
    voice.newNote = true;
    voice.gateSmoothed = 0.0f;
}

void SynthEngine::retriggerVoice(SynthVoice& voice, int key, int velocity, bool retrigger) noexcept
{
    voice.note = key;
    voice.gate = 1.0f;
    if (retrigger)
    {
        voice.env1.stage = EnvelopeStage::Attack;
        voice.env2.stage = EnvelopeStage::Attack;
        voice.newNote = true;
        if (velocity > 0)
            voice.setVelocity(velocity);
    }
    voice.sustained = false;
}

void SynthEngine::releaseVoice(SynthVoice& voice) noexcept
{
    voice.gate = 0.0f;
    // Only lowers the stage, so a voice already releasing or idle is left as it is.
    if (voice.env1.stage > EnvelopeStage::Release)
        voice.env1.stage = EnvelopeStage::Release;
    if (voice.env2.stage > EnvelopeStage::Release)
        voice.env2.stage = EnvelopeStage::Release;
}

void SynthEngine::killVoice(SynthVoice& voice) noexcept
{
    // Envelope 1 at Release or above goes to FastRelease. Envelope 2 is only moved to Release,
    // like in releaseVoice.
    if (voice.env1.stage >= EnvelopeStage::Release)
        voice.env1.stage = EnvelopeStage::FastRelease;
    if (voice.env2.stage > EnvelopeStage::Release)
        voice.env2.stage = EnvelopeStage::Release;
    voice.gate = 0.0f;
}

void SynthEngine::holdOrRelease(SynthVoice& voice) noexcept
{
    // With the pedal down, a voice is marked sustained and counted instead of released. Idle
    // voices are neither marked nor counted.
    if (!sustainOn)
    {
        releaseVoice(voice);
    }
    else if (voice.env1.stage != EnvelopeStage::Idle)
    {
        voice.sustained = true;
        ++sustainedCount;
    }
}

void SynthEngine::killVoicesAbove(int unison) noexcept
{
    for (int i = unison + 1; i < voiceCount; ++i)
        if (voices[i].isActive() != 0)
            killVoice(voices[i]);
}

void SynthEngine::setSustain(bool on) noexcept
{
    // Repeated pedal states are ignored. Pedal down only sets the flag, because holdOrRelease does
    // the holding.
    if (on == sustainOn)
        return;

    sustainOn = on;
    if (on)
        return;

    // Pedal up clears the count and releases every active voice marked sustained.
    sustainedCount = 0;
    for (int i = 0; i < voiceCount; ++i)
    {
        SynthVoice& voice = voices[i];
        if (voice.isActive() != 0 && voice.sustained)
            releaseVoice(voice);
    }
}

void SynthEngine::releaseForMonoSwitch() noexcept
{
    const int top = heldNotes.lastNote();
    for (int i = 0; i < voiceCount; ++i)
    {
        SynthVoice& voice = voices[i];
        // Going to mono, every active voice is released except those on the latest held key. With
        // no key held, all active voices are released.
        if (voice.isActive() != 0 && (top < 0 || voice.note != top))
            releaseVoice(voice);
    }
}

void SynthEngine::restartHeldNotes() noexcept
{
    // The keys the arpeggiator was holding sound on at their sustain level, held as if
    // by the pedal until released or until the pedal goes up.
    sustainOn = arpeggiator.isPedalDown();

    const int count = arpeggiator.getHeldCount();
    // The keys are replayed in press order, so the mono modes end on the latest one, each at its
    // recorded velocity.
    for (int i = 0; i < count; ++i)
    {
        const int key = arpeggiator.getHeldKey(i) & 127;
        const uint8_t msg[3] = {0x90, static_cast<uint8_t>(key),
                                static_cast<uint8_t>(arpeggiator.getKeyVelocity(key) & 127)};
        noteOn(msg);
    }

    for (int i = 0; i < voiceCount; ++i)
    {
        SynthVoice& voice = voices[i];
        if (voice.isActive() == 0)
            continue;

        // Stages above JumpToSustain are moved to it. Voices already further along, such as
        // releasing ones, keep their stage.
        if (voice.env1.stage > EnvelopeStage::JumpToSustain)
            voice.env1.stage = EnvelopeStage::JumpToSustain;
        if (voice.env2.stage > EnvelopeStage::JumpToSustain)
            voice.env2.stage = EnvelopeStage::JumpToSustain;
        // The key is taken out of heldNotes, so only the sustained flag keeps the voice sounding
        // until its key-off or pedal up.
        heldNotes.remove(voice.note);
        if (voice.env1.stage != EnvelopeStage::Idle)
        {
            voice.sustained = true;
            ++sustainedCount;
        }
    }
}
} // namespace ravo
