// The framework editor of every built bundle, opened through JUCE's VST3
// hosting in a real window (on a virtual display: CTest runs this program
// under xvfb-run).
#include "gui/window/XErrors.h"
#include "products/HostedProducts.h"
#include "support/Sanitizers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velqo::test
{
namespace
{
/** The size of each product's "plugin" rectangle at scale 1. */
juce::Rectangle<int> baseSizeOf (const HostedProduct& product)
{
    return juce::String (product.name) == "Umbrax" ? juce::Rectangle<int> (980, 528) : juce::Rectangle<int> (800, 332);
}

/** Where the scripted pointer drives one knob and one switch of a product's
    editor at Standard size: centres in the editor's pixels (the content sits
    below the 32 pixel header) and the host parameters' names. A product adds
    its row once its content places the controls. */
struct PointerPlan
{
    juce::Point<int> knob;
    const char* knobParameter;
    juce::Point<int> toggle;
    const char* toggleParameter;
};

const std::map<juce::String, PointerPlan>& pointerPlans()
{
    static const std::map<juce::String, PointerPlan> plans {
        // "input_level" (12, 158) with its "level_slider" area (20, 24, 44, 44);
        // "equal_loudness" (480, 194, 22, 22).
        { "Tarnelo", { { 54, 236 }, "Input Level", { 491, 237 }, "Equal Loudness" } },
        // "input_level" (12, 158) with its "level_slider" area; "freeze" (394, 178, 22, 22).
        { "Vismeran", { { 52, 236 }, "Input Level", { 405, 221 }, "Freeze" } },
        // "detail" (570, 158, 64, 90); "swap" (378, 191, 22, 22), over the stream indicator.
        { "Ferrusk", { { 602, 235 }, "Detail", { 389, 234 }, "Swap" } },
        // "input_level" (17, 160) with its "level_slider" area (18, 20, 44, 44);
        // "feedback_over" (582, 228, 22, 22).
        { "Quillot", { { 57, 234 }, "Input Level", { 593, 271 }, "Over-Feedback" } },
        // "knob_1_row_1" (124, 2) with its "channel_control_knob_1x1" (28, 26, 64, 64)
        // and "channel_control_mute_1x1" (2, 66, 24, 20).
        { "Umbrax", { { 184, 92 }, "CC Value 2", { 138, 110 }, "Mute Knob 1 Row 1" } },
    };
    return plans;
}

/** A host's plug-in window: the hosted editor on the desktop. As a host
    does, it deletes the editor (and with it the plug-in's view) before the
    window. */
class HostWindow
{
public:
    explicit HostWindow (std::unique_ptr<juce::AudioProcessorEditor> hostedEditor)
        : editor (std::move (hostedEditor))
    {
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~HostWindow()
    {
        editor.reset();
        window.removeFromDesktop();
    }

    juce::AudioProcessorEditor& getEditor() const { return *editor; }
    juce::Point<int> getScreenPosition() const { return window.getScreenPosition(); }

private:
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Records what the host hears of one parameter: its gestures, and whether
    every change of its value came between a begin and an end. */
struct HostGestureListener : juce::AudioProcessorParameter::Listener
{
    explicit HostGestureListener (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~HostGestureListener() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++(inGesture ? changesInGesture : changesOutside); }
    void parameterGestureChanged (int, bool starting) override
    {
        ++(starting ? begins : ends);
        inGesture = starting;
    }

    juce::AudioProcessorParameter& parameter;
    std::atomic<bool> inGesture { false };
    std::atomic<int> begins { 0 }, ends { 0 }, changesInGesture { 0 }, changesOutside { 0 };
};

juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

/** Runs xdotool on the virtual display while the message loop keeps running,
    so that the plug-in's window receives the events. */
bool runPointerScript (const juce::String& arguments)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start ("xdotool " + arguments))
        return false;
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (xdotool.isRunning() && juce::Time::getMillisecondCounter() < end)
        settleMessages (5);
    settleMessages (100);
    return ! xdotool.isRunning() && xdotool.getExitCode() == 0;
}

/** Blocks on another thread, as a host's audio thread does, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& pluginToRun) : plugin (pluginToRun)
    {
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (std::max (2, plugin.getTotalNumInputChannels()), 512);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (channel, i, 0.1f * std::sin (0.05f * static_cast<float> (i + blocks * 512)));
                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** The instance's chunk with its own GUI size (and skin, when given). */
void storeEditorSettings (juce::AudioPluginInstance& plugin, double guiSize, const juce::String& skin = {})
{
    juce::MemoryBlock data;
    plugin.getStateInformation (data);
    HostChunk chunk (data);
    ASSERT_NE (chunk.getPluginXml(), nullptr);
    auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
    ASSERT_NE (configuration, nullptr);
    configuration->setAttribute ("guiSize", guiSize);
    if (skin.isNotEmpty())
        configuration->setAttribute ("skin", skin);
    const auto edited = chunk.toHostData();
    plugin.setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    settleMessages();
}

juce::String storedSkin (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock data;
    plugin.getStateInformation (data);
    HostChunk chunk (data);
    return chunk.getPluginXml()->getChildByName ("pluginConfiguration")->getStringAttribute ("skin");
}

/** The global settings file the next instance reads, with the OpenGL setting
    of hosts that are not known to have trouble with it (this test host).
    Without hints no product greets the opened window with a dialog. */
void writeOpenGLSetting (const juce::String& product, bool on, bool hints = true)
{
    juce::XmlElement settings ("globalSettings");
    settings.setAttribute ("version", 6);
    settings.setAttribute ("openGLEnabledInCapableDAWs", on ? 1 : 0);
    settings.setAttribute ("hintsEnabled", hints ? 1 : 0);
    const auto file = productFolder (product).getChildFile ("settings.global");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settings.writeTo (file));
}

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1.0e-6;
}

/** The share of one core the process took while the message loop ran idle. */
double idleShare (int milliseconds)
{
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = cpuSeconds();
    settleMessages (milliseconds);
    return (cpuSeconds() - cpuStart) / ((juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3);
}

/** The median share of five windows in a row, and all five for the record:
    an open's late start-up work (the first frames, a deferred layout) or a
    neighbour's burst on a loaded machine lands in one window, not the idle
    share the check is about. */
std::pair<double, std::string> medianIdleShare (int windowMilliseconds)
{
    std::vector<double> shares;
    std::string record;
    for (int window = 0; window < 5; ++window)
    {
        shares.push_back (idleShare (windowMilliseconds));
        record += (window == 0 ? "" : " ") + juce::String (shares.back() * 100.0, 1).toStdString();
    }
    std::nth_element (shares.begin(), shares.begin() + 2, shares.end());
    return { shares[2], record };
}

class EditorHostTest : public ::testing::TestWithParam<HostedProduct>
{
protected:
    void SetUp() override
    {
        plugin = loadVst3 (GetParam().getBundle());
        ASSERT_NE (plugin, nullptr);
        // Side chain A routed, as a host does for Ferrusk, whose processing
        // and indicators read it; the other products' followers may.
        auto layout = plugin->getBusesLayout();
        if (layout.inputBuses.size() > 1)
        {
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            EXPECT_TRUE (plugin->setBusesLayout (layout));
        }
        prepareAndSettle (*plugin, 48000.0, 512);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    /** A new instance, which reads the OpenGL (and hints) setting from the global settings file. */
    void reloadWithOpenGL (bool on, bool hints = true)
    {
        TearDown();
        writeOpenGLSetting (GetParam().name, on, hints);
        SetUp();
    }

    std::unique_ptr<juce::AudioProcessorEditor> open() { return std::unique_ptr<juce::AudioProcessorEditor> (plugin->createEditor()); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (EditorHostTest, OpensAtTheStoredSizeOfEveryMenuSize)
{
    const auto base = baseSizeOf (GetParam());
    // The menu's sizes, then no size (0 and below count as 1).
    for (const auto scale : { 0.5, 0.7, 1.0, 1.5, 2.0, 0.0, -1.0 })
    {
        SCOPED_TRACE (scale);
        storeEditorSettings (*plugin, scale);
        auto editor = open();
        ASSERT_NE (editor, nullptr);
        const auto effective = scale > 0.0 ? static_cast<float> (scale) : 1.0f;
        EXPECT_EQ (editor->getWidth(), static_cast<int> (static_cast<float> (base.getWidth()) * effective));
        EXPECT_EQ (editor->getHeight(), static_cast<int> (static_cast<float> (base.getHeight()) * effective));
    }
}

TEST_P (EditorHostTest, OpensInItsStoredSkinAndKeepsIt)
{
    storeEditorSettings (*plugin, 1.0, "Dark");
    {
        HostWindow window (open());
        settleMessages (50);
    }
    EXPECT_EQ (storedSkin (*plugin), "Dark");
}

TEST_P (EditorHostTest, TwoInstancesReopenWithTheirOwnSize)
{
    auto other = loadVst3 (GetParam().getBundle());
    ASSERT_NE (other, nullptr);
    storeEditorSettings (*plugin, 2.0);
    storeEditorSettings (*other, 0.5);
    const auto base = baseSizeOf (GetParam());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        HostWindow first (open());
        HostWindow second (std::unique_ptr<juce::AudioProcessorEditor> (other->createEditor()));
        settleMessages (50);
        EXPECT_EQ (first.getEditor().getWidth(), base.getWidth() * 2);
        EXPECT_EQ (second.getEditor().getWidth(), base.getWidth() / 2);
    }
}

TEST_P (EditorHostTest, OpensQuicklyAndSurvivesManyCycles)
{
    // OpenGL on (this host's default) for the hundred cycles, then off. The
    // first open of the OpenGL pass also starts Mesa's software renderer here,
    // so only the later opens are held to their limit in both.
    using Clock = std::chrono::steady_clock;
    for (const auto openGL : { true, false })
    {
        SCOPED_TRACE (openGL ? "OpenGL on" : "OpenGL off");
        reloadWithOpenGL (openGL);
        ASSERT_NE (plugin, nullptr);

        std::vector<double> milliseconds;
        const int cycles = underSanitizer ? 10 : (openGL ? 100 : 20);
        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            const auto start = Clock::now();
            auto editor = open();
            ASSERT_NE (editor, nullptr);
            HostWindow window (std::move (editor));
            milliseconds.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
            if (cycle % 10 == 0)
                settleMessages (5);
        }
        // The median: a loaded machine stalls a few opens now and then.
        std::vector<double> later (milliseconds.begin() + 1, milliseconds.end());
        std::nth_element (later.begin(), later.begin() + static_cast<std::ptrdiff_t> (later.size() / 2), later.end());
        const auto median = later[later.size() / 2];
        const auto mean = std::accumulate (later.begin(), later.end(), 0.0) / static_cast<double> (later.size());
        std::cout << GetParam().name << ", OpenGL " << (openGL ? "on" : "off") << ": first open " << milliseconds.front()
                  << " ms, later ones " << median << " ms (median), " << mean << " ms (mean)\n";
        // With the product's content built and laid out. Measured on 15 cores
        // at load 10 to 22 (other builds running): later opens 13-28 ms
        // (Umbrax 24-33), first opens of an instance 71-137 ms with OpenGL
        // off and 104-171 ms on (Umbrax 125-197 and 160-260); the limits keep
        // a margin for a loaded machine.
        if (! underSanitizer)
        {
            const auto manyControls = juce::String (GetParam().name) == "Umbrax";
            EXPECT_LT (median, 60.0);
            EXPECT_LT (milliseconds.front(), (manyControls ? 350.0 : 250.0) + (openGL ? 150.0 : 0.0));
        }
    }
}

TEST_P (EditorHostTest, IdlesAndFollowsParameterMovesWhileOpen)
{
    auto window = std::make_unique<HostWindow> (open());
    settleMessages (100);

    const auto& parameters = plugin->getParameters();
    for (int step = 0; step < 10; ++step)
    {
        for (auto* parameter : parameters)
            if (parameter->isAutomatable())
                parameter->setValueNotifyingHost (static_cast<float> (step % 2));
        settleMessages (20);
    }
    window.reset();
    settleMessages (20);
}

TEST_P (EditorHostTest, IdleEditorTakesLittleOfOneCore)
{
    // Software rendering here (Mesa's llvmpipe under Xvfb) puts OpenGL's
    // drawing on the processor, so an idle frame must draw nothing for
    // either renderer to stay this low: a whole-editor repaint every frame
    // took more than half a core with OpenGL on.
    if (underSanitizer)
        GTEST_SKIP() << "a figure of the optimised build";
    for (const auto openGL : { false, true })
    {
        SCOPED_TRACE (openGL ? "OpenGL on" : "OpenGL off");
        reloadWithOpenGL (openGL, false);   // the editor alone, no greeting over it
        ASSERT_NE (plugin, nullptr);
        storeEditorSettings (*plugin, 1.0);

        // This test host's own loop and the processor's tasks, without an editor.
        const auto [withoutEditor, withoutRecord] = medianIdleShare (300);
        HostWindow window (open());
        settleMessages (300);
        const auto [withEditor, withRecord] = medianIdleShare (600);
        std::cout << GetParam().name << ": idle at Standard size, OpenGL " << (openGL ? "on" : "off") << ": the process takes "
                  << withEditor * 100.0 << " % of one core with the editor open (" << withRecord << "), " << withoutEditor * 100.0
                  << " % without (" << withoutRecord << ")\n";
        // Measured 3.8-5.9 % with the editor (either renderer), 3.1-5.2 %
        // without: the editor's own frames take about 1 % of a core.
        EXPECT_LT (withEditor, 0.10);
        EXPECT_LT (withEditor - withoutEditor, 0.04);
    }
}

/** The System V shared memory segments this process made that still exist
    (Mesa's software renderer and JUCE's window pictures pass images through
    them; the machine has 4096 in all). */
int sharedMemorySegmentsMadeHere()
{
    std::ifstream table ("/proc/sysvipc/shm");
    std::string line;
    std::getline (table, line); // the column names
    int count = 0;
    for (long key = 0, id = 0, perms = 0, size = 0, creator = 0; table >> key >> id >> perms >> size >> creator; )
    {
        count += creator == static_cast<long> (getpid()) ? 1 : 0;
        std::getline (table, line);
    }
    return count;
}

TEST_P (EditorHostTest, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    // No X error either: JUCE's fallback for a window picture without shared
    // memory draws 32-bit pictures into 24-bit windows, which X refuses.
    const auto errorsBefore = countReportedXErrors();
    for (const auto openGL : { false, true })
    {
        SCOPED_TRACE (openGL ? "OpenGL on" : "OpenGL off");
        reloadWithOpenGL (openGL);
        ASSERT_NE (plugin, nullptr);
        AudioThread audio (*plugin);
        const auto segmentsBefore = sharedMemorySegmentsMadeHere();
        // What an open holds once its first frames are drawn: the window's
        // picture and, with OpenGL, the renderer's.
        int segmentsOfAnOpen = 0;
        {
            HostWindow window (open());
            settleMessages (300);
            segmentsOfAnOpen = sharedMemorySegmentsMadeHere() - segmentsBefore;
        }
        settleMessages (20);
        constexpr int cycles = 20;
        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            HostWindow window (open());
            // Each open is closed only after its first frame: Mesa's software
            // renderer never frees the segment of a context closed before it,
            // which on a loaded machine left 6 to 9 of 20 opens whatever the
            // editor did.
            for (int waited = 0; waited < 2000 && sharedMemorySegmentsMadeHere() - segmentsBefore < segmentsOfAnOpen; waited += 5)
                settleMessages (5);
            settleMessages (cycle % 5 == 0 ? 40 : 5);
        }
        settleMessages (20);
        EXPECT_GT (audio.blocks.load(), 0);
        // When each open attached its context three times, the two detached
        // before their first frame stayed (39 of 20 opens) and the machine's
        // segments ran out.
        const auto kept = sharedMemorySegmentsMadeHere() - segmentsBefore;
        std::cout << GetParam().name << ", OpenGL " << (openGL ? "on" : "off") << ": " << kept << " shared memory segments kept after "
                  << cycles << " opens\n";
        EXPECT_LE (kept, 1);
    }
    EXPECT_EQ (countReportedXErrors(), errorsBefore);
}

TEST_P (EditorHostTest, EveryParameterChangedByTheHostWhileOpenAndAudioRuns)
{
    HostWindow window (open());
    AudioThread audio (*plugin);
    settleMessages (50);
    juce::Random random (23);
    for (int round = 0; round < 3; ++round)
    {
        for (auto* parameter : plugin->getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        settleMessages (40);
    }
}

TEST_P (EditorHostTest, EditorAndProcessorDestroyedAtOnce)
{
    for (int round = 0; round < 5; ++round)
    {
        auto editor = open();
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<HostWindow> (std::move (editor));
        settleMessages (round % 2 == 0 ? 30 : 0);
        window.reset();
        plugin->releaseResources();
        plugin.reset();
        plugin = loadVst3 (GetParam().getBundle());
        ASSERT_NE (plugin, nullptr);
        prepareAndSettle (*plugin, 48000.0, 512);
    }
}

TEST_P (EditorHostTest, APointerDragsAKnobAndClicksASwitchEachInOneGesture)
{
    const auto found = pointerPlans().find (GetParam().name);
    if (found == pointerPlans().end())
        GTEST_SKIP() << "no pointer plan for " << GetParam().name;
    const auto& plan = found->second;

    // The instance reads the settings when made: OpenGL on, no greeting over the knob.
    reloadWithOpenGL (true, false);
    ASSERT_NE (plugin, nullptr);
    storeEditorSettings (*plugin, 1.0);
    HostWindow window (open());
    settleMessages (300);
    const auto origin = window.getScreenPosition();

    struct Step
    {
        const char* parameterName;
        juce::Point<int> at;
        bool drag;
    };
    for (const auto& [name, at, drag] : { Step { plan.knobParameter, plan.knob, true }, Step { plan.toggleParameter, plan.toggle, false } })
    {
        SCOPED_TRACE (name);
        auto* parameter = findParameterNamed (*plugin, name);
        ASSERT_NE (parameter, nullptr);
        const auto before = parameter->getValue();
        HostGestureListener listener (*parameter);
        const auto x = origin.x + at.x, y = origin.y + at.y;
        // The pointer moves on after the release, as a user's does. JUCE's
        // repaint timer reads the X connection while it waits for its shared-
        // memory paints, which can leave a release in Xlib's queue with nothing
        // left on the socket to wake the host's poll; the next event hands it on.
        const auto script = drag ? juce::String::formatted ("mousemove --sync %d %d sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync %d %d "
                                                             "sleep 0.1 mousemove --sync %d %d sleep 0.1 mouseup 1 sleep 0.2 mousemove_relative 1 1",
                                                             x, y, x, y - 20, x, y - 40)
                                 : juce::String::formatted ("mousemove --sync %d %d sleep 0.1 click 1 sleep 0.2 mousemove_relative 1 1", x, y);
        ASSERT_TRUE (runPointerScript (script));
        // The release travels through the X server and both message loops: on
        // a loaded machine it can take longer than one settling pause.
        for (int waited = 0; waited < 3000 && listener.ends.load() == 0; waited += 20)
            settleMessages (20);
        settleMessages (100);

        EXPECT_NE (parameter->getValue(), before);
        EXPECT_EQ (listener.begins.load(), 1);
        EXPECT_EQ (listener.ends.load(), 1);
        EXPECT_GT (listener.changesInGesture.load(), 0);
        EXPECT_EQ (listener.changesOutside.load(), 0);
    }
}

TEST_P (EditorHostTest, TheSettingsAndPresetMenusWorkThroughTheHost)
{
    // Keys reach the open menu through the editor's window, as a user's do.
    // The settings menu: "Manage Presets", "Locked Parameters" where the
    // product has locks, "Size", "Skin". The preset menu: "Built-in Presets",
    // its first entry (a preset or a sub-category), its second entry, whose
    // first preset (or itself) is loaded: the host's program 1.
    const auto sizeItem = juce::String (GetParam().name) == "Umbrax" ? 1 : 2;
    const auto downs = [] (int count) { return juce::String::repeatedString ("Down ", count); };
    const auto base = baseSizeOf (GetParam());
    reloadWithOpenGL (false, false);
    ASSERT_NE (plugin, nullptr);
    storeEditorSettings (*plugin, 1.0);
    HostWindow window (open());
    settleMessages (300);
    const auto origin = window.getScreenPosition();
    auto scale = 1.0f;

    const auto choose = [&] (juce::Point<int> button, const juce::String& keys)
    {
        const auto at = origin + (button.toFloat() * scale).roundToInt();
        const auto windowsBefore = countTopLevelWindows();
        // The pointer moves on after the click, as in the drag check: a release
        // left in Xlib's queue opened the menu only at the first key, which was lost.
        if (! runPointerScript (juce::String::formatted ("mousemove --sync %d %d sleep 0.1 click 1 sleep 0.1 mousemove_relative 1 1", at.x, at.y)))
            return false;
        // Keys sent before the menu's window is up reach the editor instead.
        for (int waited = 0; waited < 5000 && countTopLevelWindows() <= windowsBefore; waited += 20)
            settleMessages (20);
        return countTopLevelWindows() > windowsBefore && runPointerScript ("key --delay 50 " + keys);
    };
    const juce::Point<int> settingsButton { 16, 16 }, presetList { 208, 16 };

    struct SizeStep
    {
        const char* label;
        int item;
        float scale;
    };
    for (const auto& step : { SizeStep { "Huge", 4, 2.0f }, SizeStep { "Small", 1, 0.7f } })
    {
        SCOPED_TRACE (step.label);
        ASSERT_TRUE (choose (settingsButton, downs (sizeItem + 1) + "Right " + downs (step.item) + "Return"));
        for (int waited = 0; waited < 3000 && window.getEditor().getWidth() == static_cast<int> (static_cast<float> (base.getWidth()) * scale); waited += 20)
            settleMessages (20);
        scale = step.scale;
        EXPECT_EQ (window.getEditor().getWidth(), static_cast<int> (static_cast<float> (base.getWidth()) * scale));
        EXPECT_EQ (window.getEditor().getHeight(), static_cast<int> (static_cast<float> (base.getHeight()) * scale));
    }

    {
        SCOPED_TRACE ("the first skin");
        ASSERT_TRUE (choose (settingsButton, downs (sizeItem + 2) + "Right Return"));
        for (int waited = 0; waited < 3000 && storedSkin (*plugin) == "Default"; waited += 20)
            settleMessages (20);
        EXPECT_EQ (storedSkin (*plugin), "Bright");
        settleMessages (100);
        EXPECT_EQ (window.getEditor().getWidth(), static_cast<int> (static_cast<float> (base.getWidth()) * scale));
    }

    {
        SCOPED_TRACE ("a built-in preset");
        const auto program = plugin->getCurrentProgram();
        ASSERT_TRUE (choose (presetList, "Down Right Down Right Return"));
        for (int waited = 0; waited < 3000 && plugin->getCurrentProgram() == program; waited += 20)
            settleMessages (20);
        EXPECT_EQ (plugin->getCurrentProgram(), 1);
    }

    // The next instances start from the usual settings, not from the sizes and skin chosen here.
    writeOpenGLSetting (GetParam().name, true);
}

INSTANTIATE_TEST_SUITE_P (Bundles, EditorHostTest, ::testing::ValuesIn (hostedProducts),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace velqo::test
