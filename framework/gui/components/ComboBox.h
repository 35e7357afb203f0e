#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>

namespace velqo::utilities
{
template <typename Enum> class EnumClassAttachment;
} // namespace velqo::utilities

namespace velqo::dsp::modulation
{
enum class ModulatorKind;
enum class LFOShape;
enum class CustomLFOGridSize;
enum class RandomDistribution;
enum class CameraAlgorithm;
} // namespace velqo::dsp::modulation

namespace velqo::gui::components
{
/** The drop-down menu of a setting that holds one member of an enumeration
    in the state tree: the `value` of a ranged element, member e of N stored
    as e / (N - 1), as the modulation engine reads it. Item id = member + 1;
    item texts are the labels, translated, without their leading "#"s.

    The stored value is the truth and the selection follows it (user
    choices, undo, redo, preset loads). A stored value that selects no
    member (outside input: a preset, a host chunk) or selects a member the
    menu leaves out shows no selection (getSelectedId reads 0); nothing is
    thrown out of the constructor or the callbacks. An invalid element
    leaves the menu unattached: it shows no selection and stores nothing.

    Instantiated for the five modulation enumerations; ModulationMenus.h
    makes each with its labels and element. [message thread] */
template <typename Enum>
class ComboBox : public juce::ComboBox
{
public:
    /** `labels`: one per member, in enumeration order; a member whose label
        translates to an empty text is not offered, nor are the `leftOut`
        ones. Each choice is one undo step of `undoManager` (may be null). */
    ComboBox (juce::ValueTree element, const juce::StringArray& labels, std::set<Enum> leftOut, juce::UndoManager* undoManager);

    ~ComboBox() override;

    /** Called with the member after every user choice and after every change
        of the stored value, so once more for a choice when its stored value
        comes back: expect repeated calls with the same member. */
    std::function<void (Enum)> onEnumChanged;

    /** The item text of a label: translated, without its leading "#"s. */
    static juce::String getLabelText (const juce::String& label);

    /** Re-translates the item texts; ids and selection stay. @internal */
    void lookAndFeelChanged() override;

private:
    void userChose();
    void storedMemberChanged (Enum member);
    void reportChange (Enum member);

    std::unique_ptr<velqo::utilities::EnumClassAttachment<Enum>> attachment;
    juce::StringArray labels;
    std::set<Enum> leftOut;
    juce::UndoManager* undoManager = nullptr;
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBox)
};

extern template class ComboBox<dsp::modulation::ModulatorKind>;
extern template class ComboBox<dsp::modulation::LFOShape>;
extern template class ComboBox<dsp::modulation::CustomLFOGridSize>;
extern template class ComboBox<dsp::modulation::RandomDistribution>;
extern template class ComboBox<dsp::modulation::CameraAlgorithm>;
} // namespace velqo::gui::components
