#pragma once

#include <functional>

namespace velqo
{
class VELQOAudioProcessorBase;

/** The processors alive in this loaded library. Quillot shares its memory
    budget through it. An instance is listed only while it is fully built. */
namespace liveInstances
{
    void add (VELQOAudioProcessorBase& processor);
    void remove (VELQOAudioProcessorBase& processor);

    /** Calls the function for every listed processor, in list order, with the
        list locked: the function must not create or destroy processors. */
    void forEach (const std::function<void (VELQOAudioProcessorBase*)>& function);

    int getNumInstances();
} // namespace liveInstances

/** The processor the plug-in client creates: a product that joins the
    live-instance list (and the skin users) once it is completely constructed
    and leaves before any of it is destroyed, so no other instance ever
    reaches a half-built or half-destroyed processor. */
template <typename Product>
class LiveProcessor final : public Product
{
public:
    template <typename... Args>
    explicit LiveProcessor (Args&&... args) : Product (std::forward<Args> (args)...)
    {
        this->joinLiveInstances();
    }

    ~LiveProcessor() override { this->leaveLiveInstances(); }
};
} // namespace velqo
