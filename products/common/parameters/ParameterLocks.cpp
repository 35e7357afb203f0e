/*
 * Ties parameters to their locks in the global settings.
 */
#include "common/parameters/ParameterLocks.h"

#include "core/state/StateTree.h"

namespace velqo::products
{
void bindGlobalLocks (VELQOAudioProcessorBase& processor,
                      std::initializer_list<std::pair<juce::Identifier, juce::String>> locks)
{
    auto settings = utilities::getGlobalSettings (processor.getStateTree());

    // The Value refers to the property itself, so a later change of the setting reaches it without
    // binding again.
    for (const auto& [key, parameterId] : locks)
        processor.bindParameterLock ({ parameterId, settings.getPropertyAsValue (key, nullptr) });
}
} // namespace velqo::products
