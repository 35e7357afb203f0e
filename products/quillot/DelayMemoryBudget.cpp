/*
 * Works out how long a delay one instance may hold on this machine. The machine's memory picks a
 * total, what the other instances hold is subtracted, and candidate lengths are measured against
 * the rest by the bytes SpectralDelay reports for them.
 */
#include "DelayMemoryBudget.h"

#include "SpectralDelay.h"

namespace velqo
{
namespace
{
constexpr std::size_t mebibyte = std::size_t { 1 } << 20;

/** What a second of delay took at 44.1 kHz with rows for a 16-sample hop. */
constexpr double formerMebibytesPerSecond = 344.65;

struct Tier
{
    int belowMegabytes;
    double formerSeconds;
};

// Ascending order matters, as the first match wins: 2048 MB is not below the first limit and takes
// the second tier, 1.5 x 344.65 = 516.975 MiB.
constexpr std::array<Tier, 3> tiers { Tier { 2048, 1.0 }, Tier { 3072, 1.5 }, Tier { 4096, 2.5 } };
} // namespace

std::size_t getDelayMemoryBudgetBytes (int physicalMegabytes) noexcept
{
    for (const auto& tier : tiers)
        if (physicalMegabytes < tier.belowMegabytes)
            return static_cast<std::size_t> (tier.formerSeconds * formerMebibytesPerSecond * static_cast<double> (mebibyte));

    return 0;
}

MaxDelayBudget getMaxDelayBudget (int physicalMegabytes, std::size_t othersBytes, double sampleRate) noexcept
{
    using dsp::fd::fx::SpectralDelay;

    MaxDelayBudget budget;
    const auto total = getDelayMemoryBudgetBytes (physicalMegabytes);
    const auto left = total == 0 ? 0 : (othersBytes < total ? total - othersBytes : std::size_t { 1 });
    const auto fits = [&] (float seconds) { return total == 0 || SpectralDelay::getBytesFor (sampleRate, seconds) <= left; };

    for (std::size_t i = 0; i < maxDelayChoices.size(); ++i)
        budget.enabled[i] = fits (maxDelayChoices[i]);

    // The longest length that fits, to a millisecond.
    if (fits (SpectralDelay::maxLength))
    {
        budget.seconds = SpectralDelay::maxLength;
    }
    else
    {
        auto low = 0, high = static_cast<int> (SpectralDelay::maxLength * 1000.0f);

        // low counts as fitting and high as too long, so the search ends with them 1 apart, say
        // 1234 and 1235 for 1.234 s. 0 is never tested and is the result when not even 1 ms fits.
        while (high - low > 1)
        {
            const auto middle = (low + high) / 2;
            (fits (static_cast<float> (middle) / 1000.0f) ? low : high) = middle;
        }

        budget.seconds = static_cast<float> (low) / 1000.0f;
    }

    return budget;
}
} // namespace velqo
