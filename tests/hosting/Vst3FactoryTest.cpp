// A host's scan of the VST3 module, without JUCE. It declares the few VST3 interfaces it
// uses itself, from their published identities and layouts, instead of including the
// headers the module is built with, loads the built RAVO.vst3's library with dlopen and
// walks its factory as a host does: the classes, their categories and IDs, and the
// compatibility list a host reads to know which saved classes this module replaces; then
// plays blocks through the component, joined to its controller, as a host does.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <string>
#include <utility>
#include <vector>

// The interfaces are declared outside an unnamed namespace on purpose: there the compiler
// would see every class that implements them (only the test's own stream) and bind the
// module's calls to those.
namespace ravo::test::vst3
{
using Result = std::int32_t;
// Zero means success. The test's own objects report every failure as -1, and the checks only
// compare results against this value.
constexpr Result resultOk = 0;

// Interface IDs outside Windows: the four published numbers, each written big-endian.
struct Uid
{
    unsigned char bytes[16];
};

// Splits each word into four bytes, most significant first: byte i is word i/4 shifted right by
// 24, 16, 8 or 0. For example, 0x0007B650 becomes 00 07 B6 50.
constexpr Uid uidOf(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    Uid uid{};
    const std::uint32_t words[] = {a, b, c, d};
    for (int i = 0; i < 16; ++i)
        uid.bytes[i] = static_cast<unsigned char>(words[i / 4] >> (24 - 8 * (i % 4)));
    return uid;
}

constexpr Uid unknownIid = uidOf(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Uid streamIid = uidOf(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Uid factory2Iid = uidOf(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Uid compatibilityIid = uidOf(0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);
constexpr Uid componentIid = uidOf(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Uid editControllerIid = uidOf(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Uid connectionPointIid = uidOf(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Uid audioProcessorIid = uidOf(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// The order of these virtual functions fixes the table slots the module calls. queryInterface,
// addRef and release must stay first and in this order.
struct Unknown
{
    virtual Result queryInterface(const char* iid, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;
};

struct FactoryInfo
{
    char vendor[64];
    char url[256];
    char email[128];
    std::int32_t flags;
};

struct ClassInfo
{
    // The class ID in the same byte order as Uid. It is handed back to createInstance unchanged.
    unsigned char cid[16];
    std::int32_t cardinality;
    char category[32];
    char name[64];
};

struct ClassInfo2
{
    // ClassInfo2 opens with ClassInfo's four fields, so the test can compare the two calls' ID,
    // category and name.
    unsigned char cid[16];
    std::int32_t cardinality;
    char category[32];
    char name[64];
    std::uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Pins the layouts to the sizes the module fills: 64+256+128+4 = 452 and 16+4+32+64 = 116 bytes.
static_assert(sizeof(FactoryInfo) == 452 && sizeof(ClassInfo) == 116 && sizeof(ClassInfo2) == 440);

struct Factory : Unknown
{
    virtual Result getFactoryInfo(FactoryInfo* info) = 0;
    virtual std::int32_t countClasses() = 0;
    virtual Result getClassInfo(std::int32_t index, ClassInfo* info) = 0;
    virtual Result createInstance(const char* cid, const char* iid, void** object) = 0;
};

// A derived interface continues its parent's table, so getClassInfo2 takes the slot right after
// createInstance.
struct Factory2 : Factory
{
    virtual Result getClassInfo2(std::int32_t index, ClassInfo2* info) = 0;
};

struct Stream : Unknown
{
    virtual Result read(void* buffer, std::int32_t bytes, std::int32_t* bytesRead) = 0;
    virtual Result write(void* buffer, std::int32_t bytes, std::int32_t* bytesWritten) = 0;
    virtual Result seek(std::int64_t position, std::int32_t mode, std::int64_t* result) = 0;
    virtual Result tell(std::int64_t* position) = 0;
};

struct Component : Unknown
{
    // The plug-in base's two, then the component's own.
    virtual Result initialize(Unknown* context) = 0;
    virtual Result terminate() = 0;
    virtual Result getControllerClassId(char* classId) = 0;
    virtual Result setIoMode(std::int32_t mode) = 0;
    virtual std::int32_t getBusCount(std::int32_t type, std::int32_t direction) = 0;
    virtual Result getBusInfo(std::int32_t type, std::int32_t direction, std::int32_t index, void* info) = 0;
    virtual Result getRoutingInfo(void* input, void* output) = 0;
    virtual Result activateBus(std::int32_t type, std::int32_t direction, std::int32_t index, bool state) = 0;
    virtual Result setActive(bool state) = 0;
    virtual Result setState(Stream* state) = 0;
    virtual Result getState(Stream* state) = 0;
};

// The controller's first two calls, which are all this test makes of it.
struct PluginBase : Unknown
{
    virtual Result initialize(Unknown* context) = 0;
    virtual Result terminate() = 0;
};

struct ConnectionPoint : Unknown
{
    virtual Result connect(ConnectionPoint* other) = 0;
    virtual Result disconnect(ConnectionPoint* other) = 0;
    virtual Result notify(Unknown* message) = 0;
};

// Three int32 fields come first, then the double aligned to 8 at offset 16, which gives 24 bytes.
struct ProcessSetup
{
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t maxSamplesPerBlock;
    double sampleRate;
};

// The int32 is padded to 8 before the 64-bit flags, then the pointer follows: 8+8+8 = 24.
struct AudioBusBuffers
{
    std::int32_t numChannels;
    std::uint64_t silenceFlags;
    float** channelBuffers32;
};

struct ParamValueQueue : Unknown
{
    virtual std::uint32_t getParameterId() = 0;
    virtual std::int32_t getPointCount() = 0;
    virtual Result getPoint(std::int32_t index, std::int32_t& sampleOffset, double& value) = 0;
    virtual Result addPoint(std::int32_t sampleOffset, double value, std::int32_t& index) = 0;
};

struct ParameterChanges : Unknown
{
    virtual std::int32_t getParameterCount() = 0;
    virtual ParamValueQueue* getParameterData(std::int32_t index) = 0;
    virtual ParamValueQueue* addParameterData(const std::uint32_t& id, std::int32_t& index) = 0;
};

// An event of the host's event list; only the controller message is used here, whose
// four bytes (controller, channel, value, second value) open the body.
struct Event
{
    // Layout: 4+4, the double at 8, flags and type at 16 and 18, and body aligned to 8 at offset
    // 24 with 24 bytes, which gives 48.
    std::int32_t busIndex;
    std::int32_t sampleOffset;
    double ppqPosition;
    std::uint16_t flags;
    std::uint16_t type;
    alignas(8) unsigned char body[24];
};
constexpr std::uint16_t controllerEventType = 65535;

struct EventList : Unknown
{
    virtual std::int32_t getEventCount() = 0;
    virtual Result getEvent(std::int32_t index, Event& event) = 0;
    virtual Result addEvent(Event& event) = 0;
};

struct ProcessData
{
    // Five int32 fields take 20 bytes, padded to 24, and seven pointers follow, for 80 in all.
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t numSamples;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    ParameterChanges* inputParameterChanges;
    ParameterChanges* outputParameterChanges;
    EventList* inputEvents;
    EventList* outputEvents;
    void* processContext;
};

static_assert(sizeof(ProcessSetup) == 24 && sizeof(AudioBusBuffers) == 24 && sizeof(Event) == 48 &&
              sizeof(ProcessData) == 80);

// Only setupProcessing, setProcessing and process are called. The other entries keep those three
// at their table positions.
struct AudioProcessor : Unknown
{
    virtual Result setBusArrangements(std::uint64_t* inputs, std::int32_t numIns, std::uint64_t* outputs,
                                      std::int32_t numOuts) = 0;
    virtual Result getBusArrangement(std::int32_t direction, std::int32_t index,
                                     std::uint64_t& arrangement) = 0;
    virtual Result canProcessSampleSize(std::int32_t symbolicSampleSize) = 0;
    virtual std::uint32_t getLatencySamples() = 0;
    virtual Result setupProcessing(ProcessSetup& setup) = 0;
    virtual Result setProcessing(std::uint8_t state) = 0;
    virtual Result process(ProcessData& data) = 0;
    virtual std::uint32_t getTailSamples() = 0;
};

struct Compatibility : Unknown
{
    virtual Result getCompatibilityJSON(Stream* stream) = 0;
};

using GetFactory = Factory* (*) ();
using ModuleEntry = bool (*)(void*);
using ModuleExit = bool (*)();

// Views the Uid's bytes as the char pointer the interfaces take. The pointer is valid only while
// that Uid lives, and for the namespace constants that is the whole run.
inline const char* idOf(const Uid& uid)
{
    return reinterpret_cast<const char*>(uid.bytes);
}
} // namespace ravo::test::vst3

namespace
{
namespace vst3 = ravo::test::vst3;

// A stream that keeps what is written to it, as the host hands the compatibility class.
class MemoryStream final : public vst3::Stream
{
public:
    // Answers only the stream and base IDs, and hands back itself. Any other ID clears object and
    // returns -1.
    vst3::Result queryInterface(const char* iid, void** object) override
    {
        if (std::memcmp(iid, vst3::streamIid.bytes, 16) == 0 ||
            std::memcmp(iid, vst3::unknownIid.bytes, 16) == 0)
        {
            *object = this;
            return vst3::resultOk;
        }
        *object = nullptr;
        return -1;
    }
    // The stream lives on a test's stack and is never deleted through release, so both counts
    // return a constant 1.
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    vst3::Result read(void* buffer, std::int32_t bytes, std::int32_t* bytesRead) override
    {
        // Copies at most what remains after readFrom, and a negative request counts as 0. With 10
        // bytes stored, readFrom 8 and 5 requested, count is 2 and readFrom ends at 10.
        const auto count = std::min(static_cast<size_t>(std::max(bytes, 0)), text.size() - readFrom);
        std::memcpy(buffer, text.data() + readFrom, count);
        readFrom += count;
        if (bytesRead != nullptr)
            *bytesRead = static_cast<std::int32_t>(count);
        return vst3::resultOk;
    }
    // Appends to text and leaves readFrom where it was.
    vst3::Result write(void* buffer, std::int32_t bytes, std::int32_t* bytesWritten) override
    {
        const auto* first = static_cast<const char*>(buffer);
        text.append(first, first + bytes);
        if (bytesWritten != nullptr)
            *bytesWritten = bytes;
        return vst3::resultOk;
    }
    // Reading starts over from a seek to the start; writing always appends.
    vst3::Result seek(std::int64_t position, std::int32_t mode, std::int64_t* result) override
    {
        // Only position 0 with mode 0 moves readFrom. Every other seek leaves it in place and
        // still reports success.
        if (position == 0 && mode == 0)
            readFrom = 0;
        if (result != nullptr)
            *result = static_cast<std::int64_t>(readFrom);
        return vst3::resultOk;
    }
    // Reports the stored length, not the read position.
    vst3::Result tell(std::int64_t* position) override
    {
        *position = static_cast<std::int64_t>(text.size());
        return vst3::resultOk;
    }

    // Everything written so far, or the block a test stores here before handing the stream to
    // setState.
    std::string text;
    size_t readFrom = 0;
};

// What a block reports as changed: each parameter's points, as (offset, value) pairs.
class RecordedChanges final : public vst3::ParameterChanges
{
public:
    // One parameter's points, in the order addPoint received them.
    class Queue final : public vst3::ParamValueQueue
    {
    public:
        explicit Queue(std::uint32_t parameter) : id(parameter) {}
        vst3::Result queryInterface(const char*, void** object) override
        {
            *object = nullptr;
            return -1;
        }
        std::uint32_t addRef() override { return 1; }
        std::uint32_t release() override { return 1; }
        std::uint32_t getParameterId() override { return id; }
        std::int32_t getPointCount() override { return static_cast<std::int32_t>(points.size()); }
        vst3::Result getPoint(std::int32_t index, std::int32_t& sampleOffset, double& value) override
        {
            // An index outside 0 to count-1 is refused and leaves the outputs untouched.
            if (index < 0 || index >= getPointCount())
                return -1;
            sampleOffset = points[static_cast<size_t>(index)].first;
            value = points[static_cast<size_t>(index)].second;
            return vst3::resultOk;
        }
        vst3::Result addPoint(std::int32_t sampleOffset, double value, std::int32_t& index) override
        {
            // The index reported is the place the point takes, so the first point gets 0.
            index = getPointCount();
            points.emplace_back(sampleOffset, value);
            return vst3::resultOk;
        }

        std::uint32_t id;
        std::vector<std::pair<std::int32_t, double>> points;
    };

    // Refuses every interface and nulls object. The module only uses this object through the
    // pointer it is given.
    vst3::Result queryInterface(const char*, void** object) override
    {
        *object = nullptr;
        return -1;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    std::int32_t getParameterCount() override { return static_cast<std::int32_t>(queues.size()); }
    vst3::ParamValueQueue* getParameterData(std::int32_t index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    vst3::ParamValueQueue* addParameterData(const std::uint32_t& id, std::int32_t& index) override
    {
        // A parameter already present gets its existing queue back, so two changes to it in one
        // block become two points rather than two queues. An unseen ID is appended at index count.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
                return index = static_cast<std::int32_t>(i), &queues[i];
        index = getParameterCount();
        return &queues.emplace_back(id);
    }

    // A deque, because adding a queue keeps the addresses returned earlier valid, while a vector
    // could move them.
    std::deque<Queue> queues;
};

// The events of one block.
class Events final : public vst3::EventList
{
public:
    vst3::Result queryInterface(const char*, void** object) override
    {
        *object = nullptr;
        return -1;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    std::int32_t getEventCount() override { return static_cast<std::int32_t>(events.size()); }
    // Copies the stored event out, and refuses an index outside the list.
    vst3::Result getEvent(std::int32_t index, vst3::Event& event) override
    {
        if (index < 0 || index >= getEventCount())
            return -1;
        event = events[static_cast<size_t>(index)];
        return vst3::resultOk;
    }
    vst3::Result addEvent(vst3::Event& event) override
    {
        events.push_back(event);
        return vst3::resultOk;
    }

    // Builds a controller event at sampleOffset with body[0] as the controller number and body[2]
    // as the value. body[1], the channel, stays 0, and busIndex is 0.
    void controller(std::int32_t sampleOffset, int number, int value)
    {
        vst3::Event event{};
        event.sampleOffset = sampleOffset;
        event.type = vst3::controllerEventType;
        event.body[0] = static_cast<unsigned char>(number);
        event.body[2] = static_cast<unsigned char>(value);
        events.push_back(event);
    }

    std::vector<vst3::Event> events;
};

// Reads one JSON value at `at` (whitespace around it allowed) and moves past it; false
// when the text is not JSON there. Enough of JSON to check what the module writes.
bool skipJsonValue(const std::string& text, size_t& at);

// Steps over spaces, tabs, carriage returns and line feeds, and stops at the end of text.
void skipBlanks(const std::string& text, size_t& at)
{
    while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr)
        ++at;
}

// Starts at the opening quote. A backslash skips the next character, so an escaped quote does not
// end the string. Returns false when the text ends before a closing quote.
bool skipJsonString(const std::string& text, size_t& at)
{
    if (at >= text.size() || text[at] != '"')
        return false;
    for (++at; at < text.size(); ++at)
    {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return ++at, true;
    }
    return false;
}

// Called with at on the opening bracket, which the caller has already checked. An empty list
// returns at once. Otherwise each member must be followed by a comma or by close.
bool skipJsonList(const std::string& text, size_t& at, char close, bool keyed)
{
    ++at;
    skipBlanks(text, at);
    if (at < text.size() && text[at] == close)
        return ++at, true;
    for (;;)
    {
        if (keyed)
        {
            // In an object, each value is preceded by a string key and a colon, with blanks
            // allowed around both.
            skipBlanks(text, at);
            if (!skipJsonString(text, at))
                return false;
            skipBlanks(text, at);
            if (at >= text.size() || text[at++] != ':')
                return false;
        }
        if (!skipJsonValue(text, at))
            return false;
        if (at < text.size() && text[at] == ',')
        {
            ++at;
            continue;
        }
        // at moves past the checked character even when it is not close. The result is then false,
        // and callers stop there.
        return at < text.size() && text[at++] == close;
    }
}

// Reads arrays, objects, strings and the words true, false and null. Any other value, numbers
// included, makes it return false.
bool skipJsonValue(const std::string& text, size_t& at)
{
    skipBlanks(text, at);
    if (at >= text.size())
        return false;
    bool read = false;
    if (text[at] == '[')
        read = skipJsonList(text, at, ']', false);
    else if (text[at] == '{')
        read = skipJsonList(text, at, '}', true);
    else if (text[at] == '"')
        read = skipJsonString(text, at);
    else
        for (const auto* word : {"true", "false", "null"})
            if (text.compare(at, std::strlen(word), word) == 0)
            {
                // compare takes at most the word's length from at, so text that ends after "tru"
                // does not match true.
                at += std::strlen(word);
                read = true;
            }
    // Trailing blanks are consumed here, so a list can test for a comma or its closing bracket
    // right after the value.
    skipBlanks(text, at);
    return read;
}

// True only when the whole text, blanks aside, is one array. '[] []' fails because at stops at the
// second bracket.
bool isJsonArray(const std::string& text)
{
    size_t at = 0;
    skipBlanks(text, at);
    return at < text.size() && text[at] == '[' && skipJsonValue(text, at) && at == text.size();
}

// The IDs that hosts derive from a VST2 module's unique ID and name, so a project saved
// with that module finds its VST3 replacement: "VST" (component) or "VSE" (controller),
// the four-character ID, then the name's first nine characters in lower case, zero-padded.
vst3::Uid idDerivedFromVst2(const char* tag, const char* uniqueId, const char* name)
{
    // Bytes 0-2 hold the tag, 3-6 the ID and 7-15 the lowered name, and unwritten bytes stay 0.
    // For VST, rav3 and RAVO that gives V S T r a v 3 r a v o, then five zero bytes.
    vst3::Uid uid{};
    std::memcpy(uid.bytes, tag, 3);
    std::memcpy(uid.bytes + 3, uniqueId, 4);
    // Stops at the name's terminator or after nine characters. tolower gets an unsigned char so
    // bytes above 127 stay defined.
    for (size_t i = 0; i < 9 && name[i] != 0; ++i)
        uid.bytes[7 + i] = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(name[i])));
    return uid;
}

// Two uppercase hex digits per byte, high nibble first, so 0xB6 gives "B6". A failed check then
// prints readable IDs, and the IDs sort as strings.
std::string hex(const unsigned char (&bytes)[16])
{
    std::string text;
    for (const auto b : bytes)
    {
        constexpr const char* digits = "0123456789ABCDEF";
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

class Vst3Factory : public testing::Test
{
protected:
    // Follows a host's order: open the library, call ModuleEntry with its handle, then ask for the
    // factory.
    void SetUp() override
    {
        // RTLD_LOCAL keeps the module's symbols out of the global namespace for later loads.
        module = dlopen(RAVO_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        const auto entry = reinterpret_cast<vst3::ModuleEntry>(dlsym(module, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<vst3::GetFactory>(dlsym(module, "GetPluginFactory"));
        ASSERT_NE(entry, nullptr) << "the module must export ModuleEntry";
        ASSERT_NE(getFactory, nullptr) << "the module must export GetPluginFactory";
        // A failed assertion ends SetUp. GoogleTest then skips the test body but still runs
        // TearDown, so entered records whether ModuleEntry succeeded.
        ASSERT_TRUE(entry(module));
        entered = true;
        factory = getFactory();
        ASSERT_NE(factory, nullptr);
    }

    // Undoes SetUp in reverse: release the factory, call ModuleExit, then dlclose. Each step runs
    // only if SetUp got that far.
    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            reinterpret_cast<vst3::ModuleExit>(dlsym(module, "ModuleExit"))();
        if (module != nullptr)
            dlclose(module);
    }

    void* module = nullptr;
    bool entered = false;
    vst3::Factory* factory = nullptr;
};

TEST_F(Vst3Factory, ListsTheComponentControllerAndCompatibilityClassesWithTheirDerivedIds)
{
    void* found = nullptr;
    // Factory2 comes from the same factory and carries its own reference, which is released at the
    // end of the test.
    ASSERT_EQ(factory->queryInterface(vst3::idOf(vst3::factory2Iid), &found), vst3::resultOk);
    auto* factory2 = static_cast<vst3::Factory2*>(found);

    struct Expected
    {
        const char* category;
        vst3::Uid cid;
        const char* subCategories;
    };
    // Class order is fixed: component, controller, compatibility. The compatibility class has no
    // derived ID, so only the first two IDs are compared.
    const std::vector<Expected> expected{
        {"Audio Module Class", idDerivedFromVst2("VST", "rav3", "RAVO"), "Instrument|Synth"},
        {"Component Controller Class", idDerivedFromVst2("VSE", "rav3", "RAVO"), "Instrument|Synth"},
        {"Plugin Compatibility Class", {}, ""},
    };
    ASSERT_EQ(factory->countClasses(), static_cast<std::int32_t>(expected.size()));

    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < factory->countClasses(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "class " << i);
        const auto& e = expected[static_cast<size_t>(i)];
        vst3::ClassInfo info{};
        vst3::ClassInfo2 info2{};
        ASSERT_EQ(factory->getClassInfo(i, &info), vst3::resultOk);
        ASSERT_EQ(factory2->getClassInfo2(i, &info2), vst3::resultOk);

        EXPECT_STREQ(info.category, e.category);
        EXPECT_STREQ(info2.category, e.category);
        EXPECT_STREQ(info.name, "RAVO");
        EXPECT_STREQ(info2.name, "RAVO");
        EXPECT_STREQ(info2.vendor, "Quenlor");
        EXPECT_STREQ(info2.version, "1.0.0");
        EXPECT_STREQ(info2.subCategories, e.subCategories);
        // Both calls must describe the same class at each index.
        EXPECT_EQ(std::memcmp(info.cid, info2.cid, 16), 0);
        if (i < 2)
            EXPECT_EQ(hex(info.cid), hex(e.cid.bytes));
        ids.push_back(hex(info.cid));
    }
    // After sorting, unique returns end only when no two neighbours are equal, which means no two
    // IDs at all are equal.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "class IDs must differ";

    vst3::ClassInfo beyond{};
    // Index 3 is one past the three classes and -1 is below them, and both must fail.
    EXPECT_NE(factory->getClassInfo(3, &beyond), vst3::resultOk);
    EXPECT_NE(factory->getClassInfo(-1, &beyond), vst3::resultOk);
    factory2->release();
}

TEST_F(Vst3Factory, CompatibilityClassWritesAJsonArray)
{
    vst3::ClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(2, &info), vst3::resultOk);
    ASSERT_STREQ(info.category, "Plugin Compatibility Class");

    void* found = nullptr;
    // The class ID comes from class 2's info, which was confirmed above to be the compatibility
    // class.
    ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(info.cid),
                                      vst3::idOf(vst3::compatibilityIid), &found),
              vst3::resultOk);
    ASSERT_NE(found, nullptr);
    auto* compatibility = static_cast<vst3::Compatibility*>(found);

    MemoryStream stream;
    EXPECT_EQ(compatibility->getCompatibilityJSON(&stream), vst3::resultOk);
    EXPECT_TRUE(isJsonArray(stream.text)) << stream.text;
    // A null stream must be refused rather than written to.
    EXPECT_NE(compatibility->getCompatibilityJSON(nullptr), vst3::resultOk);

    void* unknown = nullptr;
    // Asking for the base interface must return the same object with a reference of its own. That
    // reference is released before the one from createInstance.
    EXPECT_EQ(compatibility->queryInterface(vst3::idOf(vst3::unknownIid), &unknown), vst3::resultOk);
    EXPECT_EQ(unknown, found);
    static_cast<vst3::Unknown*>(unknown)->release();
    compatibility->release();

    // Any other interface of the class is refused.
    found = nullptr;
    // The stream ID stands for an interface this class does not offer. The request must fail and
    // leave found null.
    EXPECT_NE(
        factory->createInstance(reinterpret_cast<const char*>(info.cid), vst3::idOf(vst3::streamIid), &found),
        vst3::resultOk);
    EXPECT_EQ(found, nullptr);
}

// A state in the VST2 forms that a host hands the component (the "VstW" header, the
// "CcnK" bank, a whole .vstpreset) carries offsets and sizes of its own: damaged, none may
// have the module read outside the block; the host hears that the state was not loaded,
// and the component's state stays as it was.
TEST_F(Vst3Factory, ComponentRefusesADamagedStateWithoutReadingOutsideIt)
{
    vst3::ClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), vst3::resultOk);
    ASSERT_STREQ(info.category, "Audio Module Class");
    void* found = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(info.cid), vst3::idOf(vst3::componentIid),
                                      &found),
              vst3::resultOk);
    auto* component = static_cast<vst3::Component*>(found);
    ASSERT_EQ(component->initialize(nullptr), vst3::resultOk);

    MemoryStream saved;
    // The component's initial state is the reference: every damaged load must leave getState
    // returning it byte for byte.
    ASSERT_EQ(component->getState(&saved), vst3::resultOk);
    const auto& good = saved.text;
    // Requires more than the 16-byte header plus 160 bytes, so the cuts below, 60 bytes and bytes
    // 16 to 56, fall inside the bank.
    ASSERT_GT(good.size(), 16u + 160u);
    ASSERT_EQ(good.compare(0, 4, "VstW"), 0);
    ASSERT_EQ(good.compare(16, 4, "CcnK"), 0);

    // Four bytes, most significant first, so 0x7ffffff0 gives 7F FF FF F0.
    const auto bigEndian = [](std::uint32_t value)
    {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    // Eight bytes, least significant first. A negative value goes through uint64, so -16 gives F0
    // followed by seven FF.
    const auto littleEndian64 = [](std::int64_t value)
    {
        std::string bytes(8, '\0');
        for (int i = 0; i < 8; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
        return bytes;
    };
    // A .vstpreset around the good state: its header, the state, then the chunk list with
    // one "Comp" entry at the given place.
    const auto preset = [&](std::int64_t listOffset, std::int64_t entryOffset, std::int64_t entrySize)
    {
        // Layout: "VST3", four bytes of 1, 32 'A' bytes and the 8-byte list offset make 48 bytes.
        // Then come the state, "List", a count of 1, and the "Comp" entry's offset and size.
        return "VST3" + std::string(4, '\1') + std::string(32, 'A') + littleEndian64(listOffset) + good +
               "List" + std::string{1, 0, 0, 0} + "Comp" + littleEndian64(entryOffset) +
               littleEndian64(entrySize);
    };
    // The state starts at 48, so the chunk list begins right after it. With a 300-byte state that
    // is 348.
    const auto listAt = static_cast<std::int64_t>(48 + good.size());

    // Each block damages one size or offset. The long header keeps good's bytes after the first 12
    // but claims 0x7ffffff0. The preset cases put the list near 2^31, start the entry 16 bytes
    // before the block, or give it a size of 2^31-1.
    const struct
    {
        const char* what;
        std::string block;
    } damaged[] = {
        {"a header tag alone", "VstW"},
        {"a header longer than the block", "VstW" + bigEndian(0x7ffffff0) + bigEndian(1) + good.substr(12)},
        {"a bank cut short", good.substr(0, 60)},
        {"a bank without its header, cut short", good.substr(16, 40)},
        {"a preset whose chunk list lies outside it", preset(0x7fffff00, 48, 8)},
        {"a preset whose entry starts before it", preset(listAt, -16, 64)},
        {"a preset whose entry runs past its end", preset(listAt, 48, 0x7fffffff)},
        {"a framework section larger than the state",
         std::string(8, 'x') + littleEndian64(0x10000) + "JUCEPrivateData"},
    };
    // Each case gets a fresh stream, because a MemoryStream reads only forward from its start.
    for (const auto& [what, block] : damaged)
    {
        SCOPED_TRACE(what);
        MemoryStream in;
        in.text = block;
        EXPECT_NE(component->setState(&in), vst3::resultOk);
        MemoryStream after;
        ASSERT_EQ(component->getState(&after), vst3::resultOk);
        EXPECT_EQ(after.text, good);
    }

    // The good state, and the same inside a preset, still load.
    for (const auto& block : {good, preset(listAt, 48, static_cast<std::int64_t>(good.size()))})
    {
        MemoryStream in;
        in.text = block;
        // In the preset form, the entry spans exactly the state at offset 48, and loading it must
        // give back the same state.
        EXPECT_EQ(component->setState(&in), vst3::resultOk);
        MemoryStream after;
        ASSERT_EQ(component->getState(&after), vst3::resultOk);
        EXPECT_EQ(after.text, good);
    }

    EXPECT_EQ(component->terminate(), vst3::resultOk);
    component->release();
}

// A learned controller moves its parameter on the audio thread: the block that carries it
// reports that parameter's new value to the host, and the blocks around it report nothing.
TEST_F(Vst3Factory, ReportsAParameterMovedInsideTheBlockAndNothingElse)
{
    // Returns null when the class index or the creation fails, and the assertions below catch
    // that. found stays null when getClassInfo fails.
    const auto create = [this](std::int32_t index, const vst3::Uid& iid)
    {
        vst3::ClassInfo info{};
        void* found = nullptr;
        if (factory->getClassInfo(index, &info) == vst3::resultOk)
            factory->createInstance(reinterpret_cast<const char*>(info.cid), vst3::idOf(iid), &found);
        return found;
    };
    auto* component = static_cast<vst3::Component*>(create(0, vst3::componentIid));
    auto* controller = static_cast<vst3::PluginBase*>(create(1, vst3::editControllerIid));
    ASSERT_NE(component, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(component->initialize(nullptr), vst3::resultOk);
    ASSERT_EQ(controller->initialize(nullptr), vst3::resultOk);
    void* found = nullptr;
    // Each side offers a connection point. Connecting in both directions joins component and
    // controller as a host does.
    ASSERT_EQ(component->queryInterface(vst3::idOf(vst3::connectionPointIid), &found), vst3::resultOk);
    auto* componentPoint = static_cast<vst3::ConnectionPoint*>(found);
    ASSERT_EQ(controller->queryInterface(vst3::idOf(vst3::connectionPointIid), &found), vst3::resultOk);
    auto* controllerPoint = static_cast<vst3::ConnectionPoint*>(found);
    ASSERT_EQ(componentPoint->connect(controllerPoint), vst3::resultOk);
    ASSERT_EQ(controllerPoint->connect(componentPoint), vst3::resultOk);

    // Controller 74 learned for "VCF Frequency".
    MemoryStream saved;
    ASSERT_EQ(component->getState(&saved), vst3::resultOk);
    const std::string unlearned = "MidiLearnVCFFrequency=\"-1\"";
    // Before anything is learned, the saved state holds this attribute with -1. If the text is
    // missing, the test stops here.
    const auto at = saved.text.find(unlearned);
    ASSERT_NE(at, std::string::npos);
    MemoryStream learned;
    learned.text = saved.text;
    learned.text.replace(at, unlearned.size(), "MidiLearnVCFFrequency=\"74\"");
    // Loading the edited state sets the learn before any processing is set up.
    ASSERT_EQ(component->setState(&learned), vst3::resultOk);

    ASSERT_EQ(component->queryInterface(vst3::idOf(vst3::audioProcessorIid), &found), vst3::resultOk);
    auto* processor = static_cast<vst3::AudioProcessor*>(found);
    constexpr int blockSize = 64;
    // Fields in order: processMode, symbolicSampleSize, maxSamplesPerBlock, sampleRate. Setup
    // comes before setActive and setProcessing.
    vst3::ProcessSetup setup{0, 0, blockSize, 48000.0}; // real time, 32-bit samples
    ASSERT_EQ(processor->setupProcessing(setup), vst3::resultOk);
    ASSERT_EQ(component->setActive(true), vst3::resultOk);
    processor->setProcessing(1);

    std::vector<float> left(blockSize), right(blockSize);
    float* channels[] = {left.data(), right.data()};
    // Two channels and no silence flags. Every block reuses the same buffers.
    vst3::AudioBusBuffers output{2, 0, channels};
    // Each call builds fresh events and a fresh change list, so the copied queues it returns hold
    // only what that one block reported.
    const auto block = [&](bool withController)
    {
        Events events;
        if (withController)
            events.controller(5, 74, 0);
        RecordedChanges reported;
        vst3::ProcessData data{};
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &output;
        data.outputParameterChanges = &reported;
        data.inputEvents = &events;
        EXPECT_EQ(processor->process(data), vst3::resultOk);
        return reported.queues;
    };

    // This first block's report is discarded. From the second block on, a block without the
    // controller must report no queue.
    block(false); // may report what the state load set
    EXPECT_TRUE(block(false).empty());
    // Exactly one parameter with one point, and its value is the 0 the controller sent. The
    // point's offset is not checked.
    const auto moved = block(true);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved.front().points.size(), 1u);
    EXPECT_EQ(moved.front().points.front().second, 0.0);
    // The block after the move reports nothing, so the change is not repeated.
    EXPECT_TRUE(block(false).empty());

    // Teardown reverses setup: stop processing, deactivate, disconnect both ways, and release the
    // queried interfaces. Then terminate and release the created objects.
    processor->setProcessing(0);
    EXPECT_EQ(component->setActive(false), vst3::resultOk);
    controllerPoint->disconnect(componentPoint);
    componentPoint->disconnect(controllerPoint);
    processor->release();
    controllerPoint->release();
    componentPoint->release();
    EXPECT_EQ(controller->terminate(), vst3::resultOk);
    EXPECT_EQ(component->terminate(), vst3::resultOk);
    controller->release();
    component->release();
}
} // namespace

int main(int argc, char** argv)
{
    // Runs before GoogleTest starts, so every test and every module instance sees the isolated
    // folders.
    ravo::test::isolateUserFolders();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
