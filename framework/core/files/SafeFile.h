#pragma once

#include <juce_core/juce_core.h>

namespace velqo::utilities
{
/** Replaces the file's content with the text (UTF-8, no byte-order mark) so
    that the file holds either its old content or the whole new one, never a
    part: the text goes to a temporary file in the same folder, is flushed to
    disk and checked, and then renamed over the target. Missing parent folders
    are created.

    The result fails, with a reason, when the folder cannot be made, the
    temporary file cannot be written completely or the rename fails; the
    target is then unchanged. A target that is a folder is refused. Any thread,
    but callers must not write the same file from two threads at once. */
juce::Result writeFileAtomically (const juce::File& file, const juce::String& text);

/** Binary form of writeFileAtomically: the bytes are written unchanged. */
juce::Result writeFileAtomically (const juce::File& file, const void* data, size_t numBytes);

/** Binary form of writeFileAtomically: the block is written unchanged. */
juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data);

/** Appends the text (UTF-8, unchanged) at the end of the file in one write,
    creating the file and its missing parent folders first.

    The result fails, with a reason, when the file cannot be created or opened
    or the bytes cannot all be written and flushed. Any thread; callers that
    share a file serialise their calls themselves. */
juce::Result appendToFile (const juce::File& file, const juce::String& text);
} // namespace velqo::utilities
