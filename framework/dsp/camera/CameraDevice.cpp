#include "dsp/camera/CameraDevice.h"

#include <algorithm>
#include <cstdlib>

namespace velqo::utilities
{
namespace
{
    constexpr int numAnalysedPixels = CameraDevice::analysisSize * CameraDevice::analysisSize;

    /** The backend's preview, holding on to its camera: a preview may refer
        to its camera, so the camera must not close under it. */
    class CameraViewer final : public juce::Component
    {
    public:
        CameraViewer (std::shared_ptr<SystemCamera> cameraToShow, std::unique_ptr<juce::Component> viewToShow)
            : camera (std::move (cameraToShow)), view (std::move (viewToShow))
        {
            addAndMakeVisible (*view);
        }

        void resized() override { view->setBounds (getLocalBounds()); }

    private:
        // The view goes first.
        std::shared_ptr<SystemCamera> camera;
        std::unique_ptr<juce::Component> view;
    };

    /** The picture at 10 x 10 pixels, each the source pixel under its centre
        (nearest-neighbour, the low resampling quality). Not Image::rescaled:
        it leaves an RGB result uncleared and blends its last row and column
        with that, so a white picture would not read as white. */
    juce::Image reduce (const juce::Image& picture)
    {
        constexpr int size = CameraDevice::analysisSize;
        juce::Image reduced (juce::Image::RGB, size, size, false);

        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (reduced, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < size; ++y)
        {
            const auto sourceY = (2 * y + 1) * source.height / (2 * size);

            for (int x = 0; x < size; ++x)
                target.setPixelColour (x, y, source.getPixelColour ((2 * x + 1) * source.width / (2 * size), sourceY));
        }

        return reduced;
    }

    int channelDifference (juce::Colour a, juce::Colour b) noexcept
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }
} // namespace

//==============================================================================
/** A picture callback holds this, never the device: the device can go while
    a picture is on its way, and the callback may run on any thread. */
struct CameraDevice::PictureDelivery
{
    explicit PictureDelivery (CameraDevice& owner) : device (&owner) {}

    void deliver (const juce::Image& picture)
    {
        const std::scoped_lock guard (mutex);

        if (device != nullptr)
            device->analyse (picture);
    }

    void detach()
    {
        const std::scoped_lock guard (mutex);
        device = nullptr;
    }

    std::mutex mutex;
    CameraDevice* device;
};

//==============================================================================
CameraDevice::CameraDevice (std::shared_ptr<SystemCamera> cameraToUse)
    : camera (std::move (cameraToUse)), delivery (std::make_shared<PictureDelivery> (*this))
{
    startTimer (pictureIntervalMs);
}

CameraDevice::~CameraDevice()
{
    stopTimer();
    delivery->detach();
    camera.reset();
    previousPicture = {};
}

void CameraDevice::timerCallback()
{
    if (camera == nullptr || pending.exchange (true))
        return;

    camera->takeStillPicture ([target = delivery] (const juce::Image& picture) { target->deliver (picture); });
}

void CameraDevice::analysePicture (const juce::Image& picture)
{
    delivery->deliver (picture);
}

std::unique_ptr<juce::Component> CameraDevice::createViewerComponent()
{
    const std::scoped_lock guard (lock);

    if (camera == nullptr)
        return nullptr;

    auto view = camera->createViewerComponent();

    if (view == nullptr)
        return nullptr;

    return std::make_unique<CameraViewer> (camera, std::move (view));
}

juce::String CameraDevice::getName() const
{
    return camera != nullptr ? camera->getName() : juce::String();
}

//==============================================================================
void CameraDevice::analyse (const juce::Image& picture)
{
    if (! picture.isValid())
    {
        pending.store (false);
        return;
    }

    const auto current = reduce (picture);
    const juce::Image::BitmapData pixels (current, juce::Image::BitmapData::readOnly);
    auto sum = 0.0f;

    for (int y = 0; y < analysisSize; ++y)
    {
        for (int x = 0; x < analysisSize; ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            const auto pixelBrightness = static_cast<float> (std::max ({ colour.getRed(), colour.getGreen(), colour.getBlue() })) / 255.0f;
            sum += pixelBrightness / static_cast<float> (numAnalysedPixels);
        }
    }

    brightness.store (sum);

    if (previousPicture.isValid() && previousPicture.getBounds() == current.getBounds())
    {
        const juce::Image::BitmapData previousPixels (previousPicture, juce::Image::BitmapData::readOnly);
        int difference = 0;

        for (int y = 0; y < analysisSize; ++y)
            for (int x = 0; x < analysisSize; ++x)
                difference += channelDifference (pixels.getPixelColour (x, y), previousPixels.getPixelColour (x, y));

        const auto d = static_cast<float> (difference);
        const auto lo = std::min (differenceMin.load(), d);
        auto hi = std::max (differenceMax.load(), d);

        if (lo == hi)
            hi += 1.0f;

        change.store ((d - lo) / (hi - lo + 1.0f));
        differenceMin.store (lo);
        differenceMax.store (hi);
    }

    previousPicture = current;
    pending.store (false);
}
} // namespace velqo::utilities
