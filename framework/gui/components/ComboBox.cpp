/*
 * Fills a menu with items for an enum's members and ties it to a stored value in both directions.
 * A choice runs through userChose, which writes the member and reports it; a stored change runs
 * through storedMemberChanged, which moves the selection silently and reports it. That silence,
 * dontSendNotification, keeps a stored change from coming back as a user's choice.
 */
#include "gui/components/ComboBox.h"

#include "core/parameters/EnumConversions.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/camera/Camera.h"
#include "dsp/modulation/generators/CustomLFO.h"
#include "dsp/modulation/generators/LFO.h"
#include "dsp/modulation/generators/Random.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "gui/utilities/Language.h"

#include <exception>

namespace velqo::gui::components
{
namespace
{
    template <typename Enum> constexpr int numMembers = velqo::utilities::EnumTraits<Enum>::count;

    // Shifted by one because JUCE reserves id 0 for no selection: member 0 has id 1, and userChose
    // subtracts the one again.
    template <typename Enum> int itemIdOf (Enum member) noexcept { return static_cast<int> (member) + 1; }
} // namespace

template <typename Enum>
ComboBox<Enum>::ComboBox (juce::ValueTree element, const juce::StringArray& memberLabels, std::set<Enum> membersLeftOut,
                          juce::UndoManager* undo)
    : juce::ComboBox (juce::String()),
      labels (memberLabels),
      leftOut (std::move (membersLeftOut)),
      undoManager (undo),
      attached (element.isValid())
{
    // The attached flag was set in the initialiser list, before the element is moved from here.
    attachment = std::make_unique<velqo::utilities::EnumClassAttachment<Enum>> (std::move (element), undo);

    for (int id = 1; id <= numMembers<Enum>; ++id)
    {
        const auto member = static_cast<Enum> (id - 1);

        if (leftOut.count (member) > 0)
            continue;

        // A member with an empty label gets no item, yet the others keep their ids, since these
        // follow the member and not the position.
        if (const auto text = getLabelText (labels[id - 1]); text.isNotEmpty())
            addItem (text, id);
    }

    attachment->callback = [this] (Enum member) { storedMemberChanged (member); };
    attachment->onNoMember = [this] { setSelectedId (0, juce::dontSendNotification); };

    const auto stored = attachment->tryGetValue();
    setSelectedId (stored.has_value() ? itemIdOf (*stored) : 0, juce::dontSendNotification);

    onChange = [this] { userChose(); };
}

template <typename Enum> ComboBox<Enum>::~ComboBox() = default;

template <typename Enum> juce::String ComboBox<Enum>::getLabelText (const juce::String& label) { return utilities::stripHelpPrefix (label); }

template <typename Enum> void ComboBox<Enum>::userChose()
{
    // JUCE reports id 0 when the selection is cleared: no member was chosen.
    const auto member = velqo::utilities::enumCast<Enum> (getSelectedId() - 1);

    if (!member.has_value())
        return;

    if (attached)
    {
        // Makes each choice an undo step of its own.
        if (undoManager != nullptr)
            undoManager->beginNewTransaction();

        attachment->setValue (*member);
    }

    reportChange (*member);
}

template <typename Enum> void ComboBox<Enum>::storedMemberChanged (Enum member)
{
    setSelectedId (itemIdOf (member), juce::dontSendNotification);
    reportChange (member);
}

template <typename Enum> void ComboBox<Enum>::reportChange (Enum member)
{
    if (onEnumChanged == nullptr)
        return;

    // Called from JUCE's asynchronous change message: nothing may reach the
    // host's message loop.
    try
    {
        onEnumChanged (member);
    }
    catch (const std::exception& error)
    {
        juce::ignoreUnused (error);
        DBG ("Menu callback failed: " << error.what());
    }
    catch (...)
    {
        DBG ("Menu callback failed");
    }
}

template <typename Enum> void ComboBox<Enum>::lookAndFeelChanged()
{
    const auto selected = getSelectedId();

    // Items are renamed in place, so their ids survive; members left out or without a label have
    // no item and are skipped.
    for (int id = 1; id <= numMembers<Enum>; ++id)
        if (leftOut.count (static_cast<Enum> (id - 1)) == 0 && indexOfItemId (id) >= 0)
            changeItemText (id, getLabelText (labels[id - 1]));

    juce::ComboBox::lookAndFeelChanged();

    // The shown text is a copy of the old item text: show the new one.
    setSelectedId (selected, juce::dontSendNotification);
}

// The template's bodies are defined here, so an enum used with it elsewhere needs a line in this
// list; without one the program does not link.
template class ComboBox<dsp::modulation::ModulatorKind>;
template class ComboBox<dsp::modulation::LFOShape>;
template class ComboBox<dsp::modulation::CustomLFOGridSize>;
template class ComboBox<dsp::modulation::RandomDistribution>;
template class ComboBox<dsp::modulation::CameraAlgorithm>;
} // namespace velqo::gui::components
