#include "common/PassThroughProduct.h"

namespace velqo::products
{
PassThroughProduct::PassThroughProduct (ProductIdentity productIdentity)
    : VELQOAudioProcessorBase (std::move (productIdentity), {}, {}, {}, {}, {}, {}, {},
                               std::nullopt, std::nullopt, std::nullopt, makeBusesProperties())
{
}

juce::AudioProcessorEditor* PassThroughProduct::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
} // namespace velqo::products
