/*
 * Writes files and reports each failure as a juce::Result whose text names the file and, if known,
 * the cause. The text and block overloads reduce their input to a pointer and a byte count for the
 * one atomic writer. That writer and the append function share the target check, made before
 * anything is touched, and the write-and-flush step. No lock is held here.
 */
#include "core/files/SafeFile.h"

namespace velqo::utilities
{
namespace
{
// The default cause is a success, which adds nothing; a failed cause with a message is appended in
// brackets, as in "Could not open file: /a/b.txt (reason)".
juce::Result failure (const juce::String& what, const juce::File& file, const juce::Result& cause = juce::Result::ok())
{
    auto message = what + ": " + file.getFullPathName();

    if (cause.failed() && cause.getErrorMessage().isNotEmpty())
        message << " (" << cause.getErrorMessage() << ")";

    return juce::Result::fail (message);
}

/** Writes all bytes through an unbuffered stream, so that a short write is seen,
    then flushes them to disk. */
juce::Result writeAndFlush (juce::FileOutputStream& out, const juce::File& file, const void* data, size_t numBytes)
{
    if (out.failedToOpen())
        return failure ("Could not open file", file, out.getStatus());

    // Zero bytes skip the write, so a null pointer is fine for empty content.
    if (numBytes > 0 && ! out.write (data, numBytes))
        return failure ("Could not write file", file, out.getStatus());

    out.flush();

    // flush() returns nothing, so an error during it shows only in the stream's status.
    if (out.getStatus().failed())
        return failure ("Could not flush file", file, out.getStatus());

    return juce::Result::ok();
}

juce::Result checkTarget (const juce::File& file)
{
    // Tested first, because an empty File has no usable parent folder or name for the later steps.
    if (file == juce::File())
        return juce::Result::fail ("No file given");

    if (file.isDirectory())
        return failure ("A folder is in the way of file", file);

    return juce::Result::ok();
}
} // namespace

juce::Result writeFileAtomically (const juce::File& file, const void* data, size_t numBytes)
{
    jassert (data != nullptr || numBytes == 0);

    if (auto checked = checkTarget (file); checked.failed())
        return checked;

    const auto folder = file.getParentDirectory();

    // Succeeds when the folder already exists, so no separate test is needed.
    if (auto created = folder.createDirectory(); created.failed())
        return failure ("Could not create folder", folder, created);

    // Its destructor deletes the temporary file, so every early return below cleans up after
    // itself.
    const juce::TemporaryFile temporary (file);

    {
        // The inner scope closes the handle before the size check and the replacement; Windows can
        // refuse to replace a file with one that is still open.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (auto written = writeAndFlush (out, temporary.getFile(), data, numBytes); written.failed())
            return written;
    }

    // The stream is closed now; make sure everything arrived before the old file goes.
    if (! temporary.getFile().existsAsFile() || temporary.getFile().getSize() != static_cast<juce::int64> (numBytes))
        return failure ("Incomplete write of temporary file", temporary.getFile());

    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("Could not replace file", file);

    return juce::Result::ok();
}

juce::Result writeFileAtomically (const juce::File& file, const juce::String& text)
{
    // The byte count leaves out the terminating zero, so none lands in the file; "é" counts as 2
    // bytes, not 1 character.
    return writeFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data)
{
    return writeFileAtomically (file, data.getData(), data.getSize());
}

juce::Result appendToFile (const juce::File& file, const juce::String& text)
{
    if (auto checked = checkTarget (file); checked.failed())
        return checked;

    if (! file.existsAsFile())
        if (auto created = file.create(); created.failed())
            return failure ("Could not create file", file, created);

    // JUCE opens an existing file with the position at its end, which is what makes this an
    // append; old content is not truncated.
    juce::FileOutputStream out (file, 0);
    return writeAndFlush (out, file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace velqo::utilities
