// The factory bank. Each sound lists only what it changes from "Init" (a polyphonic saw
// through an open filter with the first chorus). Envelope times are halving times: 0.3
// is about 25 ms, 0.4 about 80 ms, 0.5 about 0.25 s, 0.6 about 0.45 s, 0.7 about 0.8 s,
// 0.8 about 1.5 s. The synced arpeggiator rate 0.62 is 1/8, 0.75 is 1/16, 0.83 is 1/16T.
#include "FactorySounds.h"

namespace ravo::factory
{
// Returns one list built on first call as a function-local static; the reference stays valid for
// the rest of the program. There are 34 sounds in six category blocks: 6 basses, 6 pads, 6 leads,
// 5 keys, 5 arpeggios and 6 effects. Each entry pairs a parameter name with either a number or a
// text value. Choices such as "DOWN", "UP & DOWN", "1 BAR" and counts like "8" for Voices or "4"
// for Unison Amount are given as text. "Chorus I" 0 turns off the chorus that Init has on. A sound
// that lists both "Chorus I" 0 and "Chorus II" 1 swaps to the second one.
const std::vector<Sound>& factorySounds()
{
    // clang-format off
    static const std::vector<Sound> sounds = {
        // Basses: one octave down, mostly monophonic, short filter envelopes.
        {"Basses", "Round Sub", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO Suboscillator", 1}, {"DCO Suboscillator Volume", 0.8},
            {"Octave", "DOWN"}, {"Monophonic", 1}, {"VCF Frequency", 0.45}, {"VCF Resonance", 0.15},
            {"VCF Envelope", 0.35}, {"VCF Keyboard Tracking", 0.3}, {"ENV2 Decay", 0.4}, {"ENV2 Sustain", 0.2},
            {"ENV1 Attack", 0.02}, {"ENV1 Release", 0.3}, {"Chorus I", 0}, {"Velocity", 0.3}, {"Volume", 0.6}}},
        {"Basses", "Acid Line", {
            {"Octave", "DOWN"}, {"Monophonic", 1}, {"Legato", 1}, {"Glide Legato", 1}, {"Glide", 0.25},
            {"VCF Frequency", 0.35}, {"VCF Resonance", 0.75}, {"VCF Envelope", 0.55}, {"ENV2 Decay", 0.42},
            {"ENV2 Sustain", 0.0}, {"ENV2 Release", 0.3}, {"Chorus I", 0}, {"Drive Enable", 1},
            {"Drive Amount", 0.45}, {"Drive Mix", 0.6}, {"Drive Tone", 0.7}}},
        {"Basses", "Pluck Bass", {
            {"DCO Pulse", 1}, {"DCO Suboscillator", 1}, {"DCO Suboscillator Volume", 0.5}, {"Octave", "DOWN"},
            {"Voices", "8"}, {"VCF Frequency", 0.4}, {"VCF Resonance", 0.3}, {"VCF Envelope", 0.45},
            {"ENV2 Decay", 0.38}, {"ENV2 Sustain", 0.0}, {"ENV1 Attack", 0.02}, {"ENV1 Decay", 0.6},
            {"ENV1 Sustain", 0.25}, {"ENV1 Release", 0.3}, {"Chorus I", 0}}},
        {"Basses", "Fat Unison", {
            {"Octave", "DOWN"}, {"Monophonic", 1}, {"Unison Amount", "4"}, {"Unison Fat", 0.35},
            {"VCF Frequency", 0.5}, {"VCF Resonance", 0.2}, {"VCF Envelope", 0.3}, {"Volume", 0.45}}},
        {"Basses", "Deep Pulse", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.45}, {"DCO Modulation", "LFO"}, {"LFO Rate", 0.35},
            {"LFO Wave", "TRIANGLE"}, {"DCO Suboscillator", 1}, {"DCO Suboscillator Octave", "-24"},
            {"DCO Suboscillator Volume", 0.6}, {"Octave", "DOWN"}, {"Monophonic", 1}, {"VCF Frequency", 0.42},
            {"VCF Resonance", 0.2}, {"VCF Envelope", 0.25}, {"Chorus I", 0}, {"Volume", 0.6}}},
        {"Basses", "Rubber Bass", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.6}, {"DCO Modulation", "ENV2"}, {"Octave", "DOWN"},
            {"Monophonic", 1}, {"Glide", 0.12}, {"VCF Frequency", 0.38}, {"VCF Resonance", 0.55},
            {"VCF Envelope", 0.5}, {"VCF Velocity", 0.4}, {"ENV2 Decay", 0.4}, {"ENV2 Sustain", 0.1},
            {"Velocity", 0.5}, {"Chorus I", 0}, {"Volume", 0.68}}},

        // Pads: slow envelopes, both choruses, a little movement.
        {"Pads", "Warm Strings", {
            {"VCF Frequency", 0.62}, {"VCF Resonance", 0.05}, {"VCF Envelope", 0.1}, {"ENV1 Attack", 0.62},
            {"ENV1 Decay", 0.6}, {"ENV1 Sustain", 0.9}, {"ENV1 Release", 0.65}, {"ENV2 Attack", 0.6},
            {"ENV2 Decay", 0.7}, {"ENV2 Sustain", 0.6}, {"ENV2 Release", 0.65}, {"Chorus II", 1},
            {"LFO Rate", 0.45}, {"LFO Delay", 0.4}, {"LFO Trigger Mode", "AUTO"}, {"DCO LFO", 0.05}}},
        {"Pads", "Glass Choir", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.35}, {"DCO Modulation", "LFO"}, {"LFO Rate", 0.3},
            {"VCF Frequency", 0.7}, {"VCF Resonance", 0.35}, {"ENV1 Attack", 0.58}, {"ENV1 Decay", 0.6},
            {"ENV1 Sustain", 0.85}, {"ENV1 Release", 0.7}, {"Chorus I", 0}, {"Chorus II", 1},
            {"Spring Enable", 1}, {"Spring Mix", 0.3}}},
        {"Pads", "Slow Sweep", {
            {"DCO Pulse", 1}, {"VCF Frequency", 0.35}, {"VCF Resonance", 0.45}, {"VCF Envelope", 0.45},
            {"ENV2 Attack", 0.72}, {"ENV2 Decay", 0.75}, {"ENV2 Sustain", 0.4}, {"ENV2 Release", 0.7},
            {"ENV1 Attack", 0.55}, {"ENV1 Release", 0.7}, {"Phaser Enable", 1}, {"Phaser Rate", 0.35},
            {"Phaser Mix", 0.4}, {"Volume", 0.38}}},
        {"Pads", "Dark Cloud", {
            {"DCO Suboscillator", 1}, {"DCO Suboscillator Volume", 0.4}, {"VCF Frequency", 0.45},
            {"VCF Resonance", 0.2}, {"VCF LFO", 0.2}, {"LFO Rate", 0.25}, {"LFO Trigger Mode", "AUTO"},
            {"ENV1 Attack", 0.66}, {"ENV1 Release", 0.75}, {"Chorus I", 0}, {"Chorus II", 1},
            {"Echo Enable", 1}, {"Echo Mix", 0.25}, {"Echo Feedback", 0.45}, {"Age", 0.15}}},
        {"Pads", "Wide Brass Pad", {
            {"VCF Frequency", 0.5}, {"VCF Envelope", 0.35}, {"ENV2 Attack", 0.5}, {"ENV2 Decay", 0.6},
            {"ENV2 Sustain", 0.55}, {"ENV2 Release", 0.6}, {"ENV1 Attack", 0.45}, {"ENV1 Decay", 0.6},
            {"ENV1 Release", 0.6}, {"Chorus II", 1}, {"Unison Amount", "2"}, {"Unison Fat", 0.2},
            {"Voices", "12"}, {"Volume", 0.45}}},
        {"Pads", "Night Air", {
            {"DCO Noise", 0.35}, {"VCF Frequency", 0.55}, {"VCF Resonance", 0.6}, {"VCF LFO", 0.25},
            {"LFO Rate", 0.15}, {"LFO Trigger Mode", "AUTO"}, {"ENV1 Attack", 0.7}, {"ENV1 Release", 0.8},
            {"Spring Enable", 1}, {"Spring Mix", 0.4}, {"Spring Tone", 0.4}}},

        // Leads: monophonic, glide, vibrato on the wheel, a touch of echo.
        {"Leads", "Bright Saw", {
            {"Monophonic", 1}, {"Legato", 1}, {"Glide", 0.15}, {"VCF Frequency", 0.7}, {"VCF Resonance", 0.25},
            {"VCF Envelope", 0.25}, {"ENV2 Decay", 0.5}, {"ENV2 Sustain", 0.5}, {"DCO LFO", 0.12},
            {"LFO Rate", 0.5}, {"Echo Enable", 1}, {"Echo Mix", 0.2}, {"Echo Feedback", 0.35}, {"Volume", 0.6}}},
        {"Leads", "Square Lead", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"Octave", "UP"}, {"Monophonic", 1}, {"Glide", 0.1},
            {"VCF Frequency", 0.6}, {"VCF Resonance", 0.15}, {"VCF Envelope", 0.3}, {"ENV2 Decay", 0.45},
            {"ENV2 Sustain", 0.4}, {"Chorus I", 0}, {"Spring Enable", 1}, {"Spring Mix", 0.2}, {"Volume", 0.62}}},
        {"Leads", "Screamer", {
            {"DCO Pulse", 1}, {"Monophonic", 1}, {"VCF Frequency", 0.55}, {"VCF Resonance", 0.7},
            {"VCF Envelope", 0.4}, {"Drive Enable", 1}, {"Drive Amount", 0.7}, {"Drive Mix", 0.8},
            {"Drive Tone", 0.6}, {"Echo Enable", 1}, {"Echo Mix", 0.18}, {"Echo Feedback", 0.3},
            {"Unison Amount", "3"}, {"Unison Fat", 0.25}, {"Volume", 0.4}}},
        {"Leads", "Soft Flute", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.2}, {"DCO Noise", 0.15}, {"Monophonic", 1},
            {"Glide", 0.05}, {"VCF Frequency", 0.5}, {"VCF Resonance", 0.1}, {"VCF Keyboard Tracking", 0.7},
            {"ENV1 Attack", 0.4}, {"ENV1 Sustain", 0.9}, {"ENV1 Release", 0.4}, {"LFO Delay", 0.5},
            {"LFO Trigger Mode", "AUTO"}, {"DCO LFO", 0.08}}},
        {"Leads", "Portamento", {
            {"DCO Suboscillator", 1}, {"DCO Suboscillator Volume", 0.3}, {"Monophonic", 1}, {"Glide", 0.35},
            {"VCF Frequency", 0.62}, {"VCF Resonance", 0.35}, {"VCF Envelope", 0.3}, {"ENV2 Decay", 0.55},
            {"ENV2 Sustain", 0.35}, {"Chorus I", 0}, {"Chorus II", 1}, {"Volume", 0.6}}},
        {"Leads", "Thin Pulse", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.7}, {"DCO Modulation", "MANUAL"},
            {"Octave", "UP"}, {"Monophonic", 1}, {"VCF Frequency", 0.75}, {"VCF Resonance", 0.2},
            {"Highpass", 0.4}, {"Echo Enable", 1}, {"Echo Mix", 0.3}, {"Echo Feedback", 0.5}}},

        // Keys: fast attacks, decaying amplitude, velocity on the filter.
        {"Keys", "Electric Piano", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.25}, {"DCO Modulation", "MANUAL"},
            {"VCF Frequency", 0.55}, {"VCF Envelope", 0.3}, {"VCF Velocity", 0.4}, {"ENV2 Decay", 0.55},
            {"ENV2 Sustain", 0.15}, {"ENV2 Release", 0.45}, {"ENV1 Attack", 0.02}, {"ENV1 Decay", 0.68},
            {"ENV1 Sustain", 0.0}, {"ENV1 Release", 0.45}, {"Velocity", 0.6}, {"Volume", 0.6}}},
        {"Keys", "Poly Brass", {
            {"VCF Frequency", 0.45}, {"VCF Resonance", 0.1}, {"VCF Envelope", 0.45}, {"ENV2 Attack", 0.38},
            {"ENV2 Decay", 0.55}, {"ENV2 Sustain", 0.5}, {"ENV2 Release", 0.4}, {"ENV1 Attack", 0.2},
            {"ENV1 Release", 0.4}}},
        {"Keys", "Organ Bars", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.0}, {"DCO Modulation", "MANUAL"},
            {"DCO Suboscillator", 1}, {"DCO Suboscillator Volume", 0.7}, {"VCA Mode", 1},
            {"VCF Frequency", 0.68}, {"VCF Resonance", 0.0}, {"VCF Envelope", 0.0}, {"Chorus I", 0},
            {"Chorus II", 1}, {"Phaser Enable", 1}, {"Phaser Rate", 0.55}, {"Phaser Mix", 0.35}, {"Volume", 0.35}}},
        {"Keys", "Clav Pluck", {
            {"DCO Pulse", 1}, {"DCO PWM", 0.55}, {"DCO Modulation", "MANUAL"}, {"Highpass", 0.3},
            {"VCF Frequency", 0.5}, {"VCF Resonance", 0.4}, {"VCF Envelope", 0.5}, {"ENV2 Decay", 0.35},
            {"ENV2 Sustain", 0.0}, {"ENV1 Attack", 0.02}, {"ENV1 Decay", 0.5}, {"ENV1 Sustain", 0.05},
            {"ENV1 Release", 0.3}, {"Velocity", 0.5}, {"Chorus I", 0}, {"Volume", 0.65}}},
        {"Keys", "Bell Keys", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.85}, {"DCO Modulation", "MANUAL"},
            {"VCF Frequency", 0.65}, {"VCF Resonance", 0.65}, {"VCF Keyboard Tracking", 1.0},
            {"VCF Envelope", 0.2}, {"ENV1 Attack", 0.02}, {"ENV1 Decay", 0.75}, {"ENV1 Sustain", 0.0},
            {"ENV1 Release", 0.7}, {"Spring Enable", 1}, {"Spring Mix", 0.35}}},

        // Arpeggios: the arpeggiator on, synced to the host's tempo.
        {"Arpeggios", "Up Sixteen", {
            {"Arpeggiator Enable", 1}, {"Arpeggiator Mode", "UP"}, {"Arpeggiator Range", "2 OCT"},
            {"Arpeggiator Rate", 0.75}, {"DCO Pulse", 1}, {"VCF Frequency", 0.55}, {"VCF Resonance", 0.4},
            {"VCF Envelope", 0.35}, {"ENV2 Decay", 0.38}, {"ENV2 Sustain", 0.0}, {"ENV1 Attack", 0.02},
            {"ENV1 Decay", 0.45}, {"ENV1 Sustain", 0.1}, {"ENV1 Release", 0.3}, {"Echo Enable", 1},
            {"Echo Mix", 0.25}, {"Echo Feedback", 0.4}}},
        {"Arpeggios", "Random Steps", {
            {"Arpeggiator Enable", 1}, {"Arpeggiator Mode", "RANDOM"}, {"Arpeggiator Range", "3 OCT"},
            {"Arpeggiator Rate", 0.62}, {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.4},
            {"DCO Modulation", "MANUAL"}, {"VCF Frequency", 0.6}, {"VCF Resonance", 0.3}, {"ENV1 Decay", 0.5},
            {"ENV1 Sustain", 0.2}, {"Spring Enable", 1}, {"Spring Mix", 0.3}}},
        {"Arpeggios", "Up And Down", {
            {"Arpeggiator Enable", 1}, {"Arpeggiator Mode", "UP & DOWN"}, {"Arpeggiator Range", "1 OCT"},
            {"Arpeggiator Rate", 0.83}, {"VCF Frequency", 0.5}, {"VCF Resonance", 0.55}, {"VCF Envelope", 0.4},
            {"ENV2 Decay", 0.4}, {"ENV2 Sustain", 0.1}, {"Phaser Enable", 1}, {"Phaser Mix", 0.4}}},
        {"Arpeggios", "Falling Glass", {
            {"Arpeggiator Enable", 1}, {"Arpeggiator Mode", "DOWN"}, {"Arpeggiator Range", "4 OCT"},
            {"Arpeggiator Rate", 0.75}, {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.8},
            {"DCO Modulation", "MANUAL"}, {"VCF Keyboard Tracking", 0.8}, {"ENV1 Decay", 0.5},
            {"ENV1 Sustain", 0.0}, {"ENV1 Release", 0.5}, {"Chorus I", 0}, {"Chorus II", 1},
            {"Echo Enable", 1}, {"Echo Mix", 0.35}, {"Echo Feedback", 0.55}}},
        {"Arpeggios", "Bar Pulse", {
            {"Arpeggiator Enable", 1}, {"Arpeggiator Mode", "UP"}, {"Arpeggiator Range", "1 OCT"},
            {"Arpeggiator Bar Reset", "1 BAR"}, {"Arpeggiator Note Order", "PLAY"}, {"Arpeggiator Rate", 0.75},
            {"DCO Suboscillator", 1}, {"DCO Suboscillator Volume", 0.5}, {"Octave", "DOWN"},
            {"VCF Frequency", 0.42}, {"VCF Resonance", 0.5}, {"VCF Envelope", 0.45}, {"ENV2 Decay", 0.36},
            {"ENV2 Sustain", 0.0}}},

        // Effects: noise, sweeps, and the effects pushed to the front.
        {"Effects", "Spring Drops", {
            {"DCO Saw", 0}, {"DCO Pulse", 1}, {"DCO PWM", 0.9}, {"DCO Modulation", "MANUAL"},
            {"VCF Frequency", 0.7}, {"VCF Resonance", 0.5}, {"ENV1 Attack", 0.02}, {"ENV1 Decay", 0.4},
            {"ENV1 Sustain", 0.0}, {"ENV1 Release", 0.45}, {"Spring Enable", 1}, {"Spring Mix", 0.6},
            {"Spring PreDelay", 0.1}, {"Spring Tone", 0.6}, {"Echo Enable", 1}, {"Echo Mix", 0.3},
            {"Echo Feedback", 0.4}, {"Volume", 0.7}}},
        {"Effects", "Wind Noise", {
            {"DCO Saw", 0}, {"DCO Noise", 1.0}, {"VCF Frequency", 0.5}, {"VCF Resonance", 0.75},
            {"VCF LFO", 0.6}, {"LFO Wave", "TRIANGLE"}, {"LFO Rate", 0.2}, {"LFO Trigger Mode", "AUTO"},
            {"ENV1 Attack", 0.6}, {"ENV1 Release", 0.8}, {"Phaser Enable", 1}, {"Volume", 0.35}}},
        {"Effects", "Laser Zap", {
            {"Monophonic", 1}, {"VCF Frequency", 0.2}, {"VCF Resonance", 0.85}, {"VCF Envelope", 0.9},
            {"ENV2 Decay", 0.35}, {"ENV2 Sustain", 0.0}, {"ENV2 Release", 0.3}, {"ENV1 Decay", 0.45},
            {"ENV1 Sustain", 0.0}, {"ENV1 Release", 0.3}, {"Echo Enable", 1}, {"Echo Mix", 0.3},
            {"Echo Feedback", 0.5}, {"Volume", 0.65}}},
        {"Effects", "Broken Tape", {
            {"DCO Pulse", 1}, {"Age", 0.8}, {"Chorus I", 0}, {"Chorus II", 1}, {"Chorus Noise", 0.6},
            {"Drive Enable", 1}, {"Drive Amount", 0.35}, {"Echo Enable", 1}, {"Echo Mix", 0.35},
            {"Echo Feedback", 0.6}, {"VCF Frequency", 0.55}, {"DCO LFO", 0.1}, {"LFO Wave", "S&H"},
            {"LFO Rate", 0.4}, {"LFO Trigger Mode", "AUTO"}, {"Volume", 0.35}}},
        {"Effects", "Phase Storm", {
            {"Unison Amount", "6"}, {"Unison Fat", 0.5}, {"Phaser Enable", 1}, {"Phaser Rate", 0.6},
            {"Phaser Feedback", 0.75}, {"Phaser Mix", 0.6}, {"Drive Enable", 1}, {"Drive Amount", 0.3},
            {"VCF Frequency", 0.6}, {"ENV1 Attack", 0.3}, {"ENV1 Release", 0.6}, {"Volume", 0.3}}},
        {"Effects", "Sample And Hold", {
            {"DCO Pulse", 1}, {"VCF Frequency", 0.5}, {"VCF Resonance", 0.7}, {"VCF LFO", 0.5},
            {"LFO Wave", "S&H"}, {"LFO Sync", 1}, {"LFO Rate", 0.5}, {"LFO Trigger Mode", "AUTO"},
            {"Echo Enable", 1}, {"Echo Mix", 0.3}, {"Echo Feedback", 0.45}, {"Volume", 0.4}}},
    };
    // clang-format on
    return sounds;
}
} // namespace ravo::factory
