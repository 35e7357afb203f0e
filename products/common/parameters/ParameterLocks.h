#pragma once

#include "core/processor/VELQOAudioProcessorBase.h"

#include <initializer_list>
#include <utility>

namespace velqo::products
{
/** Keeps each parameter id out of preset loads while its lock, a property of
    the global settings, is on. [message thread] */
void bindGlobalLocks (VELQOAudioProcessorBase& processor,
                      std::initializer_list<std::pair<juce::Identifier, juce::String>> locks);
} // namespace velqo::products
