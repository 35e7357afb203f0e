#include "core/parameters/ValueTreeHelpers.h"

namespace velqo::utilities
{
namespace
{
    void setAllProperties (const juce::ValueTree& source, juce::ValueTree& destination, juce::UndoManager* undoManager)
    {
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto key = source.getPropertyName (i);
            destination.setProperty (key, source.getProperty (key), undoManager);
        }
    }
} // namespace

juce::Value getPropertyAsValue (juce::ValueTree tree, const juce::Identifier& key, juce::UndoManager* undoManager)
{
    return tree.getPropertyAsValue (key, undoManager, false);
}

juce::ValueTree getChild (const juce::ValueTree& tree, const juce::Identifier& type)
{
    return tree.getChildWithName (type);
}

juce::var getPropertyOr (const juce::ValueTree& tree, const juce::Identifier& key, const std::optional<juce::var>& fallback)
{
    if (tree.hasProperty (key))
        return tree.getProperty (key);

    return fallback.value_or (juce::var());
}

void copyStateTree (const juce::ValueTree& source, juce::ValueTree destination, juce::UndoManager* undoManager)
{
    if (!source.isValid() || !destination.isValid())
        return;

    if (auto existing = destination.getChildWithName (source.getType()); existing.isValid())
    {
        setAllProperties (source, existing, undoManager);
        return;
    }

    // Appending the source itself would take it out of its own parent (or
    // share it with the caller); the destination gets its own copy.
    destination.appendChild (source.createCopy(), undoManager);
}

void copyValueTreeRecursive (const juce::ValueTree& source, juce::ValueTree destination)
{
    if (!source.isValid() || !destination.isValid())
        return;

    // When one tree holds the other, merging would grow the source while it is
    // being read: merge from a snapshot instead.
    if (destination.isAChildOf (source) || source.isAChildOf (destination))
    {
        copyValueTreeRecursive (source.createCopy(), destination);
        return;
    }

    setAllProperties (source, destination, nullptr);

    for (int i = 0; i < source.getNumChildren(); ++i)
    {
        const auto child = source.getChild (i);

        if (i < destination.getNumChildren())
            copyValueTreeRecursive (child, destination.getChild (i));
        else
            destination.appendChild (child.createCopy(), nullptr);
    }
}
} // namespace velqo::utilities
