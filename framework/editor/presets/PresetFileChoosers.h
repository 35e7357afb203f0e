#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velqo::utilities
{
class StateManager;
}

namespace velqo::gui::components
{
/** The file choosers of the preset actions, opened asynchronously over the
    editor: import, export of all presets as one archive, and export of the
    automatic backups into a folder. What is chosen goes to the state
    manager's operations, which tell the user of failures. Tests replace the
    chooser through setLauncher, so that none is ever shown. [message thread] */
class PresetFileChoosers
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialFileOrFolder;
        juce::String patterns;
        int flags = 0; ///< juce::FileBrowserComponent::FileChooserFlags
    };

    using Chosen = std::function<void (const juce::Array<juce::File>&)>;
    /** Shows a chooser over the parent and later calls back with the chosen
        files, none when cancelled. */
    using Launcher = std::function<void (const Request&, juce::Component* parent, Chosen)>;

    explicit PresetFileChoosers (velqo::utilities::StateManager& stateManager);
    /** A backup still waiting for its destination is deleted, as a cancel would. */
    ~PresetFileChoosers();

    /** Replaces JUCE's chooser; an empty launcher restores it. */
    void setLauncher (Launcher newLauncher) { launcher = std::move (newLauncher); }

    /** Imports the chosen archives and preset files; onImported runs when
        something was chosen. */
    void importPresets (juce::Component* parent, std::function<void()> onImported);

    /** Packs every user preset into an archive and lets the user choose where
        it goes; a cancel deletes it again. */
    void exportPresets (juce::Component* parent);

    /** Moves every automatic backup into the folder the user chooses, under a
        free name there; stops at the first failure. */
    void exportAutoBackups (juce::Component* parent);

    /** Told when no archive could be made for an export. */
    std::function<void (const juce::String&)> onError;

private:
    void launch (const Request& request, juce::Component* parent, Chosen chosen);

    velqo::utilities::StateManager& stateManager;
    Launcher launcher;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File pendingBackup;
    // Callbacks that arrive after the choosers are gone do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFileChoosers)
};
} // namespace velqo::gui::components
