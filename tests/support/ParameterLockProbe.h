#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace velqo::test
{
/** Counts writes of one watched parameter made while another's listeners
    run. JUCE calls a parameter's listeners, last added first, holding that
    parameter's lock: a write made there takes a second lock inside the first,
    and the same in the other order can deadlock. Build the probe before the
    code under test adds its listeners and call arm() after it has: the two
    listeners of each parameter then frame the code's own. */
class ParameterLockProbe
{
public:
    explicit ParameterLockProbe (const std::vector<juce::AudioProcessorParameter*>& parameters)
    {
        for (auto* parameter : parameters)
        {
            auto& watched = *watchedParameters.emplace_back (std::make_unique<Watched> (*this, *parameter));
            parameter->addListener (&watched.leaving);
        }
    }

    ~ParameterLockProbe()
    {
        for (auto& watched : watchedParameters)
        {
            watched->parameter.removeListener (&watched->leaving);
            watched->parameter.removeListener (&watched->entering);
        }
    }

    void arm()
    {
        armed = true;

        for (auto& watched : watchedParameters)
            watched->parameter.addListener (&watched->entering);
    }

    /** Changes and gestures of a watched parameter begun inside another's
        listeners. */
    int nested = 0;
    /** Every change and gesture of a watched parameter since arm(). */
    int notifications = 0;

private:
    struct Watched;

    struct Edge final : juce::AudioProcessorParameter::Listener
    {
        Edge (Watched& w, bool isEntering) : watched (w), entering (isEntering) {}

        void parameterValueChanged (int, float) override { pass(); }
        void parameterGestureChanged (int, bool) override { pass(); }

        void pass()
        {
            if (! watched.probe.armed)
                return;

            if (entering)
                watched.enter();
            else
                --watched.probe.depth;
        }

        Watched& watched;
        bool entering;
    };

    struct Watched
    {
        Watched (ParameterLockProbe& p, juce::AudioProcessorParameter& watchedParameter)
            : probe (p), parameter (watchedParameter), entering (*this, true), leaving (*this, false)
        {
        }

        void enter()
        {
            ++probe.notifications;
            if (probe.depth > 0)
                ++probe.nested;
            ++probe.depth;
        }

        ParameterLockProbe& probe;
        juce::AudioProcessorParameter& parameter;
        Edge entering, leaving;
    };

    std::vector<std::unique_ptr<Watched>> watchedParameters;
    int depth = 0;
    bool armed = false;
};
} // namespace velqo::test
