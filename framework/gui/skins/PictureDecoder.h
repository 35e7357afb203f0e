#pragma once

#include "gui/resources/ResourceRegistry.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velqo::gui::detail
{
/** Decodes a few pictures on worker threads ahead of their first use, so
    that a first editor does not decode them on the host's message thread.
    Each picture is decoded once, by a worker or by the first caller that
    asks before a worker took it; a caller asking for one a worker is
    decoding waits for that worker. Workers touch only the bytes they were
    given, which must stay put until the decoder is destroyed. Destroying it
    stops the workers after their current picture. [any thread] */
class PictureDecoder
{
public:
    using Picture = std::pair<ResourceId, ResourceData>;

    /** Pictures in the order the workers take them. */
    PictureDecoder (std::vector<Picture> pictures, int numWorkers);
    ~PictureDecoder();

    PictureDecoder (const PictureDecoder&) = delete;
    PictureDecoder& operator= (const PictureDecoder&) = delete;

    /** The decoded picture of a resource given at construction (invalid when
        it does not decode); nothing for any other, or once taken. */
    std::optional<juce::Image> take (ResourceId id);

    /** The frames of a film strip decoded here (square frames side by side,
        at least `minStripFrames` of them), cut by whoever decoded it;
        nothing for any other picture, or once taken. Call after `take`. */
    std::vector<juce::Image> takeFrames (ResourceId id);

    static constexpr int minStripFrames = 8;

    /** How many pictures workers have decoded so far; for tests. */
    int getNumDecodedByWorkers() const noexcept { return decodedByWorkers.load(); }

private:
    struct Job
    {
        Picture picture;
        std::atomic<bool> claimed { false };
        bool taken = false;
        bool framesTaken = false;
        std::vector<juce::Image> frames;   // written before the promise is kept
        std::promise<juce::Image> promise;
        std::future<juce::Image> result = promise.get_future();
    };

    static void decode (Job& job);
    void work();

    std::vector<std::unique_ptr<Job>> jobs;
    std::atomic<bool> stopping { false };
    std::atomic<int> decodedByWorkers { 0 };
    std::vector<std::thread> workers;
};
} // namespace velqo::gui::detail
