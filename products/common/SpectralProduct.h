#pragma once

// Compiled per product: it takes the plug-in client's identity.

#include "common/ProductEditor.h"
#include "common/ProductIdentity.h"
#include "common/parameters/CommonParameters.h"
#include "common/parameters/ParameterAccessor.h"
#include "common/presets/FactoryPresets.h"
#include "core/processor/VELQOAudioProcessorBase.h"

namespace velqo::products
{
/** What the spectral products' processors have in common: the base over the
    product's own parameter enumeration with the common tail's 8 modulation
    slots, typed access to those parameters, a wet path of at most 8192
    samples of latency, no memory a host may reclaim, the framework editor and
    the product's embedded factory presets. */
template <typename Enum>
class SpectralProduct : public VELQOAudioProcessorBase,
                        protected utilities::ParameterAccessor<Enum>
{
public:
    SpectralProduct (utilities::AudioParameterLayout layout,
                     AddProductState addProductState,
                     UpgradeProductState upgradeProductState,
                     CarryLiveSettings carryLiveSettings,
                     const BusesProperties& buses)
        : VELQOAudioProcessorBase (products::makeProductIdentity(),
                                   std::move (layout),
                                   products::getParameterIds<Enum> (static_cast<int> (Enum::numParameters)),
                                   std::move (addProductState),
                                   std::move (upgradeProductState),
                                   std::move (carryLiveSettings),
                                   products::getMacroIds(),
                                   products::getModulatorAmountIds(),
                                   juce::String (products::bypassModulationId),
                                   juce::String (products::globalModulationAmountId),
                                   velqo::holdModulation,
                                   buses)
    {
        this->bindParameterManager (getParameterManager());
    }

    juce::AudioProcessorEditor* createEditor() override { return makeProductEditor (*this); }
    bool hasReleasableMemory() override { return false; }
    bool releaseMemory() override { return false; }
    int getWetLatencySamples() override { return 8192; }
    void getFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets) override { appendFactoryPresets (presets); }
    bool areFactoryPresetsVerified() const override { return true; }

    using utilities::ParameterAccessor<Enum>::getParameter;
};
} // namespace velqo::products
