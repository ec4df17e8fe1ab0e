// Our own declarations of the VST 2.x program and bank structures (the .fxp/.fxb layout),
// with the values and layouts that VST 2.4 hosts write. The VST3 module reads and writes
// its state in this bank form, so a host can hand a project saved with the VST2 module
// to the VST3 module in its place.
//
// Every field is stored big-endian in the files and states; the structures only give
// the positions. JUCE includes this file inside its namespace Vst2, so it declares only.
#pragma once

#include "aeffect.h"

// The four-character tags of the structures, as big-endian numbers.
enum
{
    cMagic = 0x43636E4B,           // 'CcnK': every program and bank starts with it
    fMagic = 0x4678436B,           // 'FxCk': a program of parameter values
    bankMagic = 0x4678426B,        // 'FxBk': a bank of programs of parameter values
    chunkPresetMagic = 0x46504368, // 'FPCh': a program holding an opaque chunk
    chunkBankMagic = 0x46424368    // 'FBCh': a bank holding an opaque chunk
};

// One program. content.params holds numParams values for fMagic, content.data the
// plug-in's own chunk for chunkPresetMagic; both arrays run on past the structure.
struct fxProgram
{
    VstInt32 chunkMagic; // cMagic
    VstInt32 byteSize;   // bytes after this field, to the end of the content
    VstInt32 fxMagic;    // fMagic or chunkPresetMagic
    VstInt32 version;    // 1
    VstInt32 fxID;       // the plug-in's unique ID
    VstInt32 fxVersion;  // the plug-in's version
    VstInt32 numParams;
    char prgName[28]; // zero-terminated

    union
    {
        float params[1];
        struct
        {
            VstInt32 size; // bytes of chunk
            char chunk[1];
        } data;
    } content;
};

// A bank. content.programs holds numPrograms programs for bankMagic, content.data the
// plug-in's own chunk for chunkBankMagic; both run on past the structure. The chunk of a
// chunk bank starts 160 bytes from the bank's start.
struct fxBank
{
    VstInt32 chunkMagic; // cMagic
    VstInt32 byteSize;   // bytes after this field, to the end of the content
    VstInt32 fxMagic;    // bankMagic or chunkBankMagic
    VstInt32 version;    // 1, or 2 with currentProgram
    VstInt32 fxID;       // the plug-in's unique ID
    VstInt32 fxVersion;  // the plug-in's version
    VstInt32 numPrograms;
    VstInt32 currentProgram; // version 2 only
    char future[124];        // zero

    union
    {
        fxProgram programs[1];
        struct
        {
            VstInt32 size; // bytes of chunk
            char chunk[1];
        } data;
    } content;
};

#if defined(__cplusplus)
static_assert(sizeof(fxProgram) == 64 && __builtin_offsetof(fxProgram, prgName) == 28 &&
                  __builtin_offsetof(fxProgram, content) == 56,
              "fxProgram must keep the VST 2.x layout");
static_assert(sizeof(fxBank) == 220 && __builtin_offsetof(fxBank, future) == 32 &&
                  __builtin_offsetof(fxBank, content) == 156,
              "fxBank must keep the VST 2.x layout");
static_assert(__builtin_offsetof(fxBank, content.data.chunk) == 160 &&
                  __builtin_offsetof(fxProgram, content.data.chunk) == 60,
              "the chunks of banks and programs must start at the VST 2.x offsets");
#endif
