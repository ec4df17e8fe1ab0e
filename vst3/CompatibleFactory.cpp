// The VST3 module's entry point. The framework's factory makes the component and the
// controller; this factory serves those two unchanged and adds a third class, the
// "Plugin Compatibility Class", which the framework does not make. The framework's own
// entry point is compiled under another name (vst3/CMakeLists.txt) and called from here.
#include "vst3/PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace ravo::vst3
{
namespace
{
using namespace Steinberg;

// Our own class's ID, in the framework's pattern for its classes: a tag, then the maker
// and plug-in codes ('Qnlr', 'rav3').
DECLARE_CLASS_IID(CompatibilityClass, 0xABCDEF01, 0x436F6D70 /* Comp */, JucePlugin_ManufacturerCode,
                  JucePlugin_PluginCode)

// The component's class ID is the one hosts derive from the VST2 module's unique ID and
// name, so a project saved with the VST2 module already finds it: there is no other
// class to name.
constexpr std::string_view compatibilityJson = "[]";

template <size_t size> void copyText(char8 (&target)[size], const char8* text)
{
    std::fill(std::begin(target), std::end(target), char8{0});
    for (size_t i = 0; i + 1 < size && text[i] != 0; ++i)
        target[i] = text[i];
}

template <size_t size> void copyText(char16 (&target)[size], const char8* text)
{
    std::fill(std::begin(target), std::end(target), char16{0});
    for (size_t i = 0; i + 1 < size && text[i] != 0; ++i)
        target[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
}

// What every class description holds: the ID, the cardinality, the category and the name.
template <typename ClassInfo> void copyBasics(ClassInfo& info, const PClassInfo2& from)
{
    std::memcpy(info.cid, from.cid, sizeof(TUID));
    info.cardinality = from.cardinality;
    copyText(info.category, from.category);
    copyText(info.name, from.name);
}

// Answers getCompatibilityJSON; made for each createInstance, freed on its last release.
class CompatibilityInfo final : public IPluginCompatibility
{
public:
    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid) ||
            FUnknownPrivate::iidEqual(interfaceId, IPluginCompatibility_iid))
        {
            addRef();
            *obj = static_cast<IPluginCompatibility*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;
        const auto size = static_cast<int32>(compatibilityJson.size());
        int32 written = 0;
        const auto result = stream->write(const_cast<char*>(compatibilityJson.data()), size, &written);
        return result == kResultOk && written == size ? kResultTrue : kResultFalse;
    }

private:
    std::atomic<uint32> references{1};
};

// The module's one factory: the framework's classes first, in its order, then ours.
class CompatibleFactory final : public IPluginFactory3
{
public:
    // Takes over the caller's reference to the framework's factory.
    explicit CompatibleFactory(IPluginFactory* frameworkFactory) : framework(frameworkFactory)
    {
        void* found = nullptr;
        if (framework->queryInterface(IPluginFactory2_iid, &found) == kResultOk)
            framework2 = static_cast<IPluginFactory2*>(found);
        found = nullptr;
        if (framework->queryInterface(IPluginFactory3_iid, &found) == kResultOk)
            framework3 = static_cast<IPluginFactory3*>(found);
    }

    ~CompatibleFactory()
    {
        if (framework3 != nullptr)
            framework3->release();
        if (framework2 != nullptr)
            framework2->release();
        framework->release();
    }

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        const auto offers = [&interfaceId](const TUID candidate)
        { return FUnknownPrivate::iidEqual(interfaceId, candidate); };
        if (offers(FUnknown_iid) || offers(IPluginFactory_iid) ||
            (offers(IPluginFactory2_iid) && framework2) || (offers(IPluginFactory3_iid) && framework3))
        {
            addRef();
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override { return framework->getFactoryInfo(info); }

    int32 PLUGIN_API countClasses() override { return frameworkClasses() + 1; }

    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        if (info == nullptr || index < 0 || index > frameworkClasses())
            return kInvalidArgument;
        if (index < frameworkClasses())
            return framework->getClassInfo(index, info);

        PClassInfo2 ours;
        if (!describeOurClass(ours))
            return kResultFalse;
        *info = PClassInfo();
        copyBasics(*info, ours);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (cid == nullptr || interfaceId == nullptr || obj == nullptr)
            return kInvalidArgument;
        if (!FUnknownPrivate::iidEqual(cid, CompatibilityClass_iid))
            return framework->createInstance(cid, interfaceId, obj);

        auto* info = new CompatibilityInfo();
        const auto result = info->queryInterface(interfaceId, obj);
        info->release();
        return result;
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (info == nullptr || index < 0 || index > frameworkClasses() || framework2 == nullptr)
            return kInvalidArgument;
        if (index < frameworkClasses())
            return framework2->getClassInfo2(index, info);
        return describeOurClass(*info) ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        if (info == nullptr || index < 0 || index > frameworkClasses() || framework3 == nullptr)
            return kInvalidArgument;
        if (index < frameworkClasses())
            return framework3->getClassInfoUnicode(index, info);

        PClassInfo2 ours;
        if (!describeOurClass(ours))
            return kResultFalse;
        *info = PClassInfoW();
        copyBasics(*info, ours);
        info->classFlags = ours.classFlags;
        copyText(info->subCategories, ours.subCategories);
        copyText(info->vendor, ours.vendor);
        copyText(info->version, ours.version);
        copyText(info->sdkVersion, ours.sdkVersion);
        return kResultOk;
    }

    tresult PLUGIN_API setHostContext(FUnknown* context) override
    {
        return framework3 != nullptr ? framework3->setHostContext(context) : kNotImplemented;
    }

private:
    IPluginFactory* framework;
    IPluginFactory2* framework2 = nullptr;
    IPluginFactory3* framework3 = nullptr;
    std::atomic<uint32> references{1};

    int32 frameworkClasses() { return framework->countClasses(); }

    // Our class under the component's name, vendor and versions, with no sub-categories.
    bool describeOurClass(PClassInfo2& info)
    {
        PClassInfo2 component;
        if (framework2 == nullptr || framework2->getClassInfo2(0, &component) != kResultOk)
            return false;
        info = component;
        std::memcpy(info.cid, CompatibilityClass_iid, sizeof(TUID));
        info.cardinality = PClassInfo::kManyInstances;
        copyText(info.category, pluginCompatibilityClass);
        info.classFlags = 0;
        copyText(info.subCategories, "");
        return true;
    }
};

// The module's factory while a host holds it; hosts ask for it on their main thread.
CompatibleFactory* moduleFactory = nullptr;

uint32 PLUGIN_API CompatibleFactory::release()
{
    const auto left = --references;
    if (left == 0)
    {
        moduleFactory = nullptr;
        delete this;
    }
    return left;
}
} // namespace
} // namespace ravo::vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using ravo::vst3::moduleFactory;
    if (moduleFactory == nullptr)
    {
        auto* framework = juceGetPluginFactory();
        if (framework == nullptr)
            return nullptr;
        moduleFactory = new ravo::vst3::CompatibleFactory(framework);
    }
    else
    {
        moduleFactory->addRef();
    }
    return moduleFactory;
}
