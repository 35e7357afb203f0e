/*
 * Reads and writes typed facts in a component's property set, which lets callers work from a plain
 * juce::Component. The setters store a var under a shared identifier; the typed getters look it up
 * by pointer and check its type before use, so absent and mistyped values take the same path.
 * callRandomiser goes one step further and runs a function kept there.
 */
#include "gui/utilities/ComponentProperties.h"

#include "core/state/Identifiers.h"

namespace velqo::gui::utilities
{
bool getBoolProperty (const juce::Component& component, const juce::Identifier& property, bool defaultValue)
{
    const auto* value = component.getProperties().getVarPointer (property);
    // Nothing is converted: an int 1 with a default of false gives false.
    return value != nullptr && value->isBool() ? static_cast<bool> (*value) : defaultValue;
}

bool isRandomisable (const juce::Component& component)
{
    return getBoolProperty (component, velqo::randomisable, false);
}

bool isModulatable (const juce::Component& component)
{
    return getBoolProperty (component, velqo::modulatable, false);
}

void setRandomisable (juce::Component& component, bool randomisable)
{
    component.getProperties().set (velqo::randomisable, randomisable);
}

void setModulatable (juce::Component& component, bool modulatable)
{
    component.getProperties().set (velqo::modulatable, modulatable);
}

void setParameterProperty (juce::Component& component, const juce::var& id)
{
    if (id.isString())
        component.getProperties().set (velqo::parameter, id);
}

std::optional<juce::String> getParameterProperty (const juce::Component& component)
{
    const auto* value = component.getProperties().getVarPointer (velqo::parameter);

    if (value == nullptr || ! value->isString() || value->toString().isEmpty())
        return std::nullopt;

    return value->toString();
}

juce::var getPropertyValue (const juce::Component& component, const juce::Identifier& property)
{
    return component.getProperties().getWithDefault (property, {});
}

void callRandomiser (const juce::Component& component, float amount)
{
    const auto* method = component.getProperties().getVarPointer (velqo::randomiser);

    if (method == nullptr || ! method->isMethod())
        return;

    // The function gets only a pointer to this local var, so the argument lasts for the length of
    // the call and must be copied to be kept.
    const juce::var argument (static_cast<double> (amount));
    method->getNativeFunction() (juce::var::NativeFunctionArgs (juce::var(), &argument, 1));
}
} // namespace velqo::gui::utilities
