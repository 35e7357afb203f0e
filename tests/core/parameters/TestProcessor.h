#pragma once

#include "core/parameters/AudioParameterValueTree.h"

namespace velqo::test
{
/** The least a processor needs to own parameters in a test. */
using TestProcessor = utilities::AudioParameterValueTree::DummyAudioProcessor;
} // namespace velqo::test
