/*
 * Opens the dialogs for importing presets, exporting them and copying out automatic backups, and
 * hands the chosen files to the state manager. Requests go through launch(), and the answer comes
 * back in a callback that whileAlive() drops once this object is gone. An export makes its archive
 * before its dialog opens and tracks it in pendingBackup until it is settled by an answer, a newer
 * export or the destructor.
 */
#include "editor/presets/PresetFileChoosers.h"

#include "core/processor/PresetArchives.h"
#include "core/processor/StateManager.h"

namespace velqo::gui::components
{
namespace
{
    juce::File documentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    template <typename Function>
    PresetFileChoosers::Chosen whileAlive (const std::shared_ptr<bool>& alive, Function function)
    {
        // Holds the token weakly, so a waiting callback does not itself keep it alive, and checks
        // it before function can touch its captured this.
        return [weak = std::weak_ptr<bool> (alive), function] (const juce::Array<juce::File>& files) {
            if (! weak.expired())
                function (files);
        };
    }
} // namespace

PresetFileChoosers::PresetFileChoosers (utilities::StateManager& manager) : stateManager (manager) {}

PresetFileChoosers::~PresetFileChoosers()
{
    // The token goes first, so a callback fired while the chooser closes finds it expired and does
    // nothing.
    alive.reset();
    chooser.reset();

    // An export still unanswered is settled as a cancelled one would be, with an empty
    // destination.
    if (pendingBackup != juce::File())
        stateManager.keepBackup (pendingBackup, {});
}

void PresetFileChoosers::launch (const Request& request, juce::Component* parent, Chosen chosen)
{
    // When a launcher is set it takes over the whole request, and no juce::FileChooser is made.
    if (launcher)
    {
        launcher (request, parent, std::move (chosen));
        return;
    }

    // A new chooser closes one still open.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrFolder, request.patterns, true, false, parent);
    // launchAsync() returns before the user answers, so the callback owns chosen and captures
    // nothing of request, which is a local of the caller.
    chooser->launchAsync (request.flags, [chosen = std::move (chosen)] (const juce::FileChooser& fileChooser) {
        chosen (fileChooser.getResults());
    });
}

void PresetFileChoosers::importPresets (juce::Component* parent, std::function<void()> onImported)
{
    const Request request { "Import presets", documentsFolder(), juce::String ("*.zip;*.") + utilities::StateManager::presetExtension,
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::canSelectMultipleItems };

    launch (request, parent, whileAlive (alive, [this, onImported = std::move (onImported)] (const juce::Array<juce::File>& files) {
                // A cancelled dialog also gets here, with an empty list; whether onImported runs
                // depends on the attempted flag, not on success.
                if (stateManager.importPresets (files).attempted && onImported)
                    onImported();
            }));
}

void PresetFileChoosers::exportPresets (juce::Component* parent)
{
    // The archive of an earlier export still open goes as if cancelled.
    if (pendingBackup != juce::File())
        stateManager.keepBackup (std::exchange (pendingBackup, {}), {});

    // Made before the dialog, which proposes the archive's own file name.
    const auto backup = stateManager.backupPresets();

    if (backup.result.failed())
    {
        if (onError)
            onError (backup.result.getErrorMessage());
        // No dialog opens after a failure, and pendingBackup stays empty.
        return;
    }

    pendingBackup = backup.archive;
    const Request request { "Export presets", documentsFolder().getChildFile (backup.archive.getFileName()), "*.zip",
                            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting };

    launch (request, parent, whileAlive (alive, [this, archive = backup.archive] (const juce::Array<juce::File>& files) {
                // A newer export has already settled this archive, so a late answer to the older
                // dialog must not settle it again.
                if (archive != pendingBackup)
                    return;
                // Cleared first, so that neither the destructor nor the next export settles the
                // same archive twice.
                pendingBackup = juce::File();
                stateManager.keepBackup (archive, files.isEmpty() ? juce::File() : files.getFirst());
            }));
}

void PresetFileChoosers::exportAutoBackups (juce::Component* parent)
{
    const Request request { "Export automatic backups", documentsFolder(), {},
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };

    launch (request, parent, whileAlive (alive, [this] (const juce::Array<juce::File>& files) {
                // An empty list means the dialog was cancelled.
                if (files.isEmpty() || ! files.getFirst().isDirectory())
                    return;

                const auto folder = files.getFirst();

                for (const auto& archive : stateManager.findAutoBackups())
                {
                    // Never over a file the user has there already.
                    const auto destination = utilities::findFreeSibling (folder.getChildFile (archive.getFileName()), true);
                    // The first failure ends the loop; copies made before it stay in the folder.
                    if (stateManager.exportAutoBackup (archive, destination).failed())
                        break;
                }
            }));
}
} // namespace velqo::gui::components
