#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace velqo::utilities
{
/** Small state-tree operations shared by the state manager, the state
    upgrade, the presets and the modulator states. [message thread] */

/** A juce::Value on one property. Writes through it go through the undo
    manager (when given); its listeners are called asynchronously. */
juce::Value getPropertyAsValue (juce::ValueTree tree, const juce::Identifier& key, juce::UndoManager* undoManager);

/** The first child of that type, or an invalid tree. */
juce::ValueTree getChild (const juce::ValueTree& tree, const juce::Identifier& type);

/** The property when the tree has it, else the fallback when given, else a void var. */
juce::var getPropertyOr (const juce::ValueTree& tree, const juce::Identifier& key, const std::optional<juce::var>& fallback = std::nullopt);

/** When the destination has a child of the source's type, sets every property
    of the source on that child (the child's own children are left alone);
    otherwise appends a deep copy of the source as the destination's last
    child. Both go through the undo manager when given. The source is never
    moved out of its parent nor shared with the destination. */
void copyStateTree (const juce::ValueTree& source, juce::ValueTree destination, juce::UndoManager* undoManager);

/** Merges the source into the destination by child position, without an
    undo manager: every property of the source is set on the destination;
    source child i is merged into destination child i when there is one,
    otherwise a deep copy of it is appended. Nothing of the destination is
    removed, and child types are not compared. */
void copyValueTreeRecursive (const juce::ValueTree& source, juce::ValueTree destination);
} // namespace velqo::utilities
