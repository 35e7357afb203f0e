/*
 * Constructs the base with just an identity and a bus layout, and opens the shared editor without
 * content or menu items of its own.
 */
#include "common/PassThroughProduct.h"

#include "common/ProductEditor.h"

namespace velqo::products
{
PassThroughProduct::PassThroughProduct (ProductIdentity productIdentity)
    : VELQOAudioProcessorBase (std::move (productIdentity), {}, {}, {}, {}, {}, {}, {},
                               std::nullopt, std::nullopt, std::nullopt, makeBusesProperties())
{
}

juce::AudioProcessorEditor* PassThroughProduct::createEditor()
{
    return makeProductEditor (*this);
}
} // namespace velqo::products
