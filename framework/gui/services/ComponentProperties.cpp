/*
 * Reads the settings that widgets carry in their JUCE property sets and finds widgets in a
 * component tree. A caller can collect the components matching a test, then query or randomise
 * each through its properties.
 */
#include "gui/services/ComponentProperties.h"

namespace velqo::gui::utilities
{
namespace
{
    // The component is tested before its children, which gives parents first. A rejected
    // component's children are still visited. The predicate must not add or remove children, as
    // the loop walks the live child list.
    void collectInto (std::vector<juce::Component*>& result,
                      const std::function<bool (const juce::Component&)>& predicate,
                      juce::Component& component)
    {
        if (predicate (component))
            result.push_back (&component);

        for (auto* child : component.getChildren())
            collectInto (result, predicate, *child);
    }
} // namespace

std::optional<juce::String> getParameterProperty (const juce::Component& widget)
{
    const auto* value = widget.getProperties().getVarPointer (propertyIds::parameter);

    if (value == nullptr || ! value->isString() || value->toString().isEmpty())
        return std::nullopt;

    return value->toString();
}

bool getRandomisable (const juce::Component& widget)
{
    return static_cast<bool> (widget.getProperties().getWithDefault (propertyIds::randomisable, false));
}

std::vector<juce::Component*> collectComponents (const std::function<bool (const juce::Component&)>& predicate,
                                                 juce::Component& root)
{
    std::vector<juce::Component*> result;
    collectInto (result, predicate, root);
    return result;
}

void callRandomiser (juce::Component& widget, float amount)
{
    const auto* method = widget.getProperties().getVarPointer (propertyIds::randomiser);

    // A missing property or one that holds no function makes the call a no-op.
    if (method == nullptr || ! method->isMethod())
        return;

    const juce::var argument (static_cast<double> (amount));
    // The function gets a void "this" and a pointer to one local argument, so it must not keep
    // that pointer after returning.
    method->getNativeFunction() (juce::var::NativeFunctionArgs (juce::var(), &argument, 1));
}
} // namespace velqo::gui::utilities
