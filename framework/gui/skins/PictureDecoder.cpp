/*
 * Decodes a list of pictures on worker threads while callers collect them by id. Workers and
 * callers compete for each job through an atomic claim, so a job is decoded once, and its result
 * passes through a promise. A picture has to be taken before its cut frames can be.
 */
#include "gui/skins/PictureDecoder.h"

#include "gui/skins/SkinImages.h"

#include <system_error>

namespace velqo::gui::detail
{
PictureDecoder::PictureDecoder (std::vector<Picture> pictures, int numWorkers)
{
    for (auto& picture : pictures)
    {
        jobs.push_back (std::make_unique<Job>());
        jobs.back()->picture = picture;
    }

    try
    {
        // The job list is complete before the first thread starts, since workers walk it without a
        // lock. No more threads than jobs are started.
        for (int i = 0; i < numWorkers && i < static_cast<int> (jobs.size()); ++i)
            workers.emplace_back ([this] { work(); });
    }
    catch (const std::system_error&)
    {
        // Fewer workers: whatever none takes is decoded by its first caller.
    }
}

PictureDecoder::~PictureDecoder()
{
    // Workers check the flag between jobs, so joining waits for any decode already under way.
    stopping = true;
    for (auto& worker : workers)
        worker.join();
}

void PictureDecoder::decode (Job& job)
{
    try
    {
        auto picture = loadSkinImage (job.picture.second);
        // Cutting a knob's frames is as long as decoding its strip: done here too.
        if (const auto side = picture.getHeight(); side > 0 && picture.getWidth() % side == 0
                                                   && picture.getWidth() / side >= minStripFrames)
            for (int frame = 0; frame < picture.getWidth() / side; ++frame)
                job.frames.push_back (cutFilmstripFrame (picture, frame));
        // The promise is set after the frames are stored, so whoever has waited for the result
        // also sees them. A strip 640 wide and 64 high has 10 frames.
        job.promise.set_value (std::move (picture));
    }
    catch (...)
    {
        job.promise.set_exception (std::current_exception());
    }
}

void PictureDecoder::work()
{
    for (auto& job : jobs)
    {
        if (stopping.load())
            return;
        if (! job->claimed.exchange (true))
        {
            decode (*job);
            ++decodedByWorkers;
        }
    }
}

std::vector<juce::Image> PictureDecoder::takeFrames (ResourceId id)
{
    for (auto& job : jobs)
    {
        if (job->picture.first != id || ! job->taken || job->framesTaken)
            continue;

        // take() waited for the result, after which the worker's frames are visible.
        job->framesTaken = true;
        return std::move (job->frames);
    }
    return {};
}

std::optional<juce::Image> PictureDecoder::take (ResourceId id)
{
    for (auto& job : jobs)
    {
        if (job->picture.first != id || job->taken)
            continue;

        job->taken = true;
        // If no worker has claimed the job, it is decoded here on the caller's thread; otherwise
        // the get below blocks until the worker finishes.
        if (! job->claimed.exchange (true))
            decode (*job);

        try
        {
            return job->result.get();
        }
        catch (...)
        {
            // A failed decode looks like an unknown or already taken id: the caller gets nothing.
            return std::nullopt;
        }
    }
    return std::nullopt;
}
} // namespace velqo::gui::detail
