/*
 * Keeps a process-wide table of typefaces made from memory and a default look and feel that
 * consults it before JUCE's own lookup. Registering checks the bytes, builds a covering typeface
 * and stores it by family; later lookups hand out shared references to it. The table has a mutex
 * because lookups can come from any rendering thread, while the look and feel is a singleton
 * without locking. Separately, a fallback font name is chosen per language from the installed
 * fonts.
 */
#include "gui/lookandfeel/EmbeddedTypefaces.h"

#include "gui/lookandfeel/CoveringTypeface.h"

#include "gui/utilities/Language.h"

#include <map>
#include <mutex>
#include <vector>

namespace velqo::gui::detail
{
namespace
{
    /** The registered typefaces, by family. Typeface lookups may come from
        any thread that renders text. */
    struct Registry
    {
        // Guards byFamily; each access in this file holds it.
        std::mutex mutex;
        std::map<juce::String, juce::Typeface::Ptr> byFamily;
    };

    Registry& getRegistry()
    {
        static Registry registry;
        return registry;
    }

    /** JUCE's default look and feel, resolving the registered families first. */
    class DefaultLookAndFeel final : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
    {
    public:
        ~DefaultLookAndFeel() override
        {
            // JUCE deletes this object at shutdown, so the singleton pointer has to be reset or it
            // would dangle.
            clearSingletonInstance();

            // Typefaces must not outlive JUCE.
            const std::scoped_lock lock (getRegistry().mutex);
            getRegistry().byFamily.clear();
        }

        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            auto family = font.getTypefaceName();

            // The default sans-serif name is a placeholder and not a family in the table, so it is
            // swapped for the real one first.
            if (family == juce::Font::getDefaultSansSerifFontName())
                family = sansSerifFamily;

            if (auto embedded = findEmbeddedTypeface (family))
                return embedded;

            // Gets the font unchanged; JUCE resolves the placeholder itself with the name given in
            // setSansSerifFamily.
            return juce::LookAndFeel_V4::getTypefaceForFont (font);
        }

        void setSansSerifFamily (const juce::String& family)
        {
            sansSerifFamily = family;
            setDefaultSansSerifTypefaceName (family);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DefaultLookAndFeel)

    private:
        juce::String sansSerifFamily;
    };

    JUCE_IMPLEMENT_SINGLETON (DefaultLookAndFeel)

    std::vector<const char*> getFallbackCandidates (Language language)
    {
        // Each list is in order of preference: chooseFallbackFontName takes the first name that is
        // installed.
        if (language == Language::Arabic || language == Language::Farsi)
            return { "Noto Sans Arabic", "Noto Naskh Arabic", "Noto Sans Arabic UI", "DejaVu Sans" };

        if (language == Language::Thai)
            return { "Noto Sans Thai", "Noto Sans Thai UI", "Noto Serif Thai" };

        if (language == Language::Chinese)
            return { "Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP" };

        if (language == Language::Japanese)
            return { "Noto Sans CJK JP", "Noto Sans CJK SC" };

        if (language == Language::Korean)
            return { "Noto Sans CJK KR", "Noto Sans CJK SC" };

        return { "DejaVu Sans", "Noto Sans", "Liberation Sans" };
    }
    /** Whether the bytes start like a TrueType or OpenType font whose table
        directory fits: JUCE's reader crashes on bytes that are no font. */
    bool looksLikeFont (const ResourceData& bytes)
    {
        // The tag and the table count lie in the first six bytes of a 12-byte header, so shorter
        // data must not be read at all.
        if (bytes.size < 12)
            return false;

        const auto* data = reinterpret_cast<const unsigned char*> (bytes.data);
        const auto tag = juce::ByteOrder::bigEndianInt (data);
        const auto numTables = static_cast<std::size_t> (juce::ByteOrder::bigEndianShort (data + 4));

        // A font collection starts with a header of its own kind, so the table count below does
        // not apply to it.
        if (tag == juce::ByteOrder::bigEndianInt ("ttcf"))
            return true;

        const auto known = tag == 0x00010000u || tag == juce::ByteOrder::bigEndianInt ("OTTO") || tag == juce::ByteOrder::bigEndianInt ("true");
        // Each directory entry takes 16 bytes: a font with 10 tables needs at least 12 + 160 = 172
        // bytes.
        return known && numTables > 0 && 12 + 16 * numTables <= bytes.size;
    }
} // namespace

juce::Typeface::Ptr registerEmbeddedTypeface (const juce::String& family, const ResourceData& bytes)
{
    // The first registration of a family wins. Other bytes for the same family are ignored until
    // clearEmbeddedTypefaces has run.
    if (auto existing = findEmbeddedTypeface (family))
        return existing;

    if (bytes.isEmpty() || ! looksLikeFont (bytes))
        return nullptr;

    auto typeface = CoveringTypeface::create (bytes.data, bytes.size);

    // A file that is no font gives a typeface without a name and without glyphs.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    {
        auto& registry = getRegistry();
        const std::scoped_lock lock (registry.mutex);
        registry.byFamily[family] = typeface;
        // The font's own name is added only when it is free, so it cannot displace a typeface
        // registered under that name. When both names are equal this does nothing.
        registry.byFamily.try_emplace (typeface->getName(), typeface);
    }

    // Fonts of this family looked up before now hold another face.
    juce::Typeface::clearTypefaceCache();
    return typeface;
}

void clearEmbeddedTypefaces()
{
    {
        auto& registry = getRegistry();
        const std::scoped_lock lock (registry.mutex);
        // Drops only the table's references; a typeface still held by a juce::Font lives on
        // through its reference count.
        registry.byFamily.clear();
    }

    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr findEmbeddedTypeface (const juce::String& family)
{
    auto& registry = getRegistry();
    const std::scoped_lock lock (registry.mutex);
    const auto found = registry.byFamily.find (family);
    // The counted reference is taken while the lock is held, so the result stays valid even if
    // another thread clears the table right after.
    return found != registry.byFamily.end() ? found->second : nullptr;
}

namespace
{
    DefaultLookAndFeel& getInstalledDefault()
    {
        auto* lookAndFeel = DefaultLookAndFeel::getInstance();

        // Checked on each call, so the framework's object is also put back when something else has
        // become the default since.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() != lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);

        return *lookAndFeel;
    }
} // namespace

juce::LookAndFeel& getDefaultLookAndFeel()
{
    return getInstalledDefault();
}

void installDefaultLookAndFeel (const juce::String& family)
{
    getInstalledDefault().setSansSerifFamily (family);
}

juce::String chooseFallbackFontName (int language)
{
    // Asked once and kept, because both loops below test names against the same list.
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto* name : getFallbackCandidates (static_cast<Language> (language)))
        if (installed.contains (name))
            return name;

    // A script without its font still gets Latin, Greek and Cyrillic letters.
    for (const auto* name : { "DejaVu Sans", "Noto Sans" })
        if (installed.contains (name))
            return name;

    // Reached only when both loops fail. Korean with just "Noto Sans" installed, for example,
    // still returns that name from the second loop.
    return {};
}
} // namespace velqo::gui::detail
