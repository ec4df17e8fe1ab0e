// Our own declarations of the VST 2.4 binary interface, core part: the plug-in's
// descriptor, its dispatcher opcodes, the first host opcodes and the basic types.
// Every number here is the value that VST 2.4 hosts use; a wrong value compiles
// and then silently misroutes calls, so each enumerator carries its value explicitly.
//
// JUCE includes this file inside its own namespace (Vst2), so it declares only and
// includes no other header. aeffectx.h holds the rest of the interface.
#pragma once

#ifndef VSTCALLBACK
#if defined(_WIN32)
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif
#endif

// The interface version a 2.4 plug-in reports (effGetVstVersion) and a host answers
// (audioMasterVersion). A macro because JUCE names it without the namespace.
#define kVstVersion 2400

typedef short VstInt16;
typedef int VstInt32;
typedef long long VstInt64;
#if defined(__LP64__) || defined(_WIN64)
typedef VstInt64 VstIntPtr;
#else
typedef VstInt32 VstIntPtr;
#endif

struct AEffect;

typedef VstIntPtr(VSTCALLBACK* audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                    VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr(VSTCALLBACK* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);
typedef void(VSTCALLBACK* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                    VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float(VSTCALLBACK* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// 'VstP' in the descriptor's first field.
enum
{
    kEffectMagic = 0x56737450
};

// What the plug-in hands the host from its entry point. On 64-bit: 192 bytes, with
// the 32-bit flags padded to the 8-byte boundary of resvd1 (offset 64), the unique id
// at 112 and processReplacing at 120.
struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating process, unused since 2.4
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags; // VstAEffectFlags
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay; // latency in samples
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object; // the plug-in's own instance
    void* user;   // free for the host
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// AEffect::flags.
enum VstAEffectFlags
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Host to plug-in, through AEffect::dispatcher: the 1.0 set. aeffectx.h goes on at 25.
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effNumOpcodes = 25
};

// Plug-in to host, through the audioMasterCallback: the 1.0 set. aeffectx.h goes on at 6.
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4
};

// String buffer sizes of the 1.0 opcodes, terminating byte included.
enum VstStringConstants
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};

// The editor's rectangle (effEditGetRect).
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

#if defined(__cplusplus) && defined(__LP64__)
static_assert(sizeof(AEffect) == 192, "AEffect must keep the 64-bit VST 2.4 layout");
static_assert(__builtin_offsetof(AEffect, resvd1) == 64 && __builtin_offsetof(AEffect, object) == 96 &&
                  __builtin_offsetof(AEffect, uniqueID) == 112 &&
                  __builtin_offsetof(AEffect, processReplacing) == 120,
              "AEffect fields must sit at the 64-bit VST 2.4 offsets");
static_assert(sizeof(ERect) == 8, "ERect is four 16-bit values");
#endif
