/*
 * Checks the guard from both sides: heap calls made under it are seen, while heap-free work and
 * other threads' allocations are not counted. The parameterised test takes each table entry
 * through prepare, act and clean, with only act running under a guard. Namespace-level holders
 * carry memory between those steps, because the table's lambdas capture nothing.
 */
#include "support/AllocationGuard.h"
#include "support/TestNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using velqo::test::AllocationGuard;

// Keeps the compiler from dropping a call whose result is unused.
void* volatile sink = nullptr;

// One kind of heap use. A step left as {} is an empty std::function; the test checks prepare and
// clean before calling them, but act must be set.
struct Case
{
    const char* name;
    std::function<void()> prepare;  // outside the guard
    std::function<void()> act;      // under the guard: must be seen
    std::function<void()> clean;    // outside the guard
};

// Lets GoogleTest print the case's name in messages instead of its raw bytes.
std::ostream& operator<< (std::ostream& stream, const Case& c) { return stream << c.name; }

void* heldMemory = nullptr;
std::unique_ptr<juce::AudioBuffer<float>> heldBuffer;
std::unique_ptr<std::vector<float>> heldVector;

// Serves as the clean step of several cases and as the act step of "free". Clearing the pointer
// makes a second call harmless.
void freeHeld()
{
    std::free (heldMemory);
    heldMemory = nullptr;
}

// Sizes are chosen so that act has to reach the heap: the AudioBuffer grows from 16 to 8192
// samples per channel, and the vector starts empty.
const Case cases[] = {
    { "malloc", {}, [] { heldMemory = std::malloc (64); }, freeHeld },
    { "calloc", {}, [] { heldMemory = std::calloc (16, 4); }, freeHeld },
    { "realloc", [] { heldMemory = std::malloc (16); }, [] { heldMemory = std::realloc (heldMemory, 4096); }, freeHeld },
    { "aligned_alloc", {}, [] { heldMemory = std::aligned_alloc (64, 256); }, freeHeld },
    { "posix_memalign", {}, [] { if (::posix_memalign (&heldMemory, 64, 256) != 0) heldMemory = nullptr; }, freeHeld },
    { "free", [] { heldMemory = std::malloc (64); }, freeHeld, {} },
    { "operator new", {}, [] { sink = new int (1); }, [] { delete static_cast<int*> (sink); } },
    { "operator delete", [] { sink = new int (1); }, [] { delete static_cast<int*> (sink); }, {} },
    { "juce::HeapBlock", {}, [] { juce::HeapBlock<float> block (128); sink = block.get(); }, {} },
    { "AudioBuffer::setSize", [] { heldBuffer = std::make_unique<juce::AudioBuffer<float>> (2, 16); },
      [] { heldBuffer->setSize (2, 8192); }, [] { heldBuffer.reset(); } },
    { "juce::Array growth", {}, [] { juce::Array<int> values; for (int i = 0; i < 100; ++i) values.add (i); }, {} },
    { "std::vector growth", [] { heldVector = std::make_unique<std::vector<float>>(); },
      [] { heldVector->resize (4096); }, [] { heldVector.reset(); } },
};

class AllocationGuardTest : public ::testing::TestWithParam<Case>
{
};

TEST_P (AllocationGuardTest, SeesTheCall)
{
    const auto& c = GetParam();

   #if defined(__SANITIZE_THREAD__)
    // GCC 12's ThreadSanitizer runtime does not report its aligned
    // allocations to the allocation hooks; the other builds see them.
    if (juce::String (c.name) == "aligned_alloc" || juce::String (c.name) == "posix_memalign")
        GTEST_SKIP() << "not reported by this sanitizer's allocation hooks";
   #endif

    if (c.prepare)
        c.prepare();

    // Declared outside the block so that it outlives the guard, which must end before clean runs.
    std::size_t seen = 0;
    {
        // Counted by hand: the guard's own verdict would fail this test.
        const auto before = AllocationGuard::getTotalViolationsOnThisThread();
        // The large allowance keeps the guard's destructor from failing on calls made on purpose.
        AllocationGuard guard (1000);
        c.act();
        seen = AllocationGuard::getTotalViolationsOnThisThread() - before;
    }

    if (c.clean)
        c.clean();

    // At least one, not exactly one, since a case such as juce::HeapBlock both allocates and
    // releases.
    EXPECT_GE (seen, 1u) << c.name << " went unseen";
}

// Names like "juce::HeapBlock" contain characters GoogleTest does not accept in a test name, hence
// the conversion.
INSTANTIATE_TEST_SUITE_P (Calls, AllocationGuardTest, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& param) { return velqo::test::toTestName (param.param.name); });

TEST (AllocationGuard, WorkWithoutTheHeapPasses)
{
    // Storage is obtained before the guard starts. Inside it, assign keeps the same size, and
    // setSize shrinks with its last argument asking to avoid reallocation.
    std::vector<float> values (1024);
    juce::AudioBuffer<float> buffer (2, 1024);

    velqo::test::withoutAllocations ([&] {
        values.assign (values.size(), 0.5f);
        buffer.setSize (2, 512, false, false, true);
        buffer.clear();
        std::free (nullptr);
    });
}

TEST (AllocationGuard, OtherThreadsAreNotCounted)
{
    // Step goes from 0 to 1 once the guard is alive, then to 2 after the other thread has
    // allocated and freed, so both calls fall within the guard's lifetime. The thread is created
    // beforehand because starting it can allocate on this thread.
    std::atomic<int> step { 0 };
    std::thread other ([&step] {
        while (step.load() != 1) {}
        sink = std::malloc (32);
        std::free (sink);
        step = 2;
    });

    {
        AllocationGuard guard;
        step = 1;
        while (step.load() != 2) {}
        EXPECT_EQ (guard.getViolations(), 0u);
    }

    other.join();
}
} // namespace
