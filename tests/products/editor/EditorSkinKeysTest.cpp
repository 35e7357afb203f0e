// Compiled into every product's test program: the product's whole editor,
// opened in each public skin with its modulation board closed and open,
// asks its skin for nothing the skin lacks. The getters add a missing
// colour or rectangle to the live skin (and show the placeholder for a
// missing picture), so the live skin is compared with one read afresh from
// the documents.
#include "EditorTestSupport.h"

#include "editor/modulation/ModulationBoard.h"
#include "gui/skins/SkinAccess.h"
#include "gui/skins/SkinDocuments.h"
#include "gui/skins/SkinState.h"

#include <gtest/gtest.h>

namespace
{
template <typename Map>
std::vector<std::string> addedKeys (const Map& live, const Map& documented)
{
    std::vector<std::string> added;
    for (const auto& [key, value] : live)
        if (documented.find (key) == documented.end())
            added.push_back (key);
    return added;
}

/** The picture keys the skin's image cache holds that name no picture of the skin. */
std::vector<std::string> missingPictures (const velqo::gui::Skin& skin)
{
    auto& state = velqo::gui::detail::getSkinState();
    const velqo::gui::detail::SkinLock lock (state.mutex);
    std::vector<std::string> missing;
    for (const auto& [cacheKey, picture] : state.imageCache[skin.name])
    {
        const auto key = cacheKey.substr (0, cacheKey.find_first_of (":#"));
        if (! velqo::gui::findSkinImageIndex (skin, key).has_value())
            missing.push_back (key);
    }
    return missing;
}

std::string join (const std::vector<std::string>& keys)
{
    std::string text;
    for (const auto& key : keys)
        text += (text.empty() ? "" : ", ") + key;
    return text;
}

class EditorSkinKeys : public velqo::test::EditorFixture<velqo::VELQOAudioProcessorBase>
{
};

TEST_F (EditorSkinKeys, NoPublicSkinLacksAKeyTheEditorAsksFor)
{
    velqo::gui::SkinTable documented;
    {
        const velqo::gui::detail::SkinLock lock (velqo::gui::detail::getSkinState().mutex);
        ASSERT_TRUE (velqo::gui::readSkinDocuments (documented).has_value());
    }

    for (const auto& name : velqo::gui::getPublicSkinNames())
    {
        for (const auto scale : { 1.0f, 1.5f })
        {
            openEditor();
            editor->setGUIScale (scale, true, false);
            editor->setSkin (name, false, false);
            velqo::test::deliverEditorMessages (20);

            for (const auto open : { false, true })
            {
                if (auto* board = velqo::test::findComponent<velqo::gui::components::ModulationBoard> (*editor))
                    board->setShown (open, false);
                editor->runFrame();
                juce::Image frame (juce::Image::ARGB, std::max (1, editor->getWidth()), std::max (1, editor->getHeight()), true);
                juce::Graphics g (frame);
                editor->paintEntireComponent (g, false);
            }

            const auto live = velqo::gui::findSkin (name);
            ASSERT_TRUE (live.has_value());
            const auto& expected = documented[name];
            EXPECT_EQ (join (addedKeys (live->colours, expected.colours)), "") << name << ": colours";
            EXPECT_EQ (join (addedKeys (live->bounds, expected.bounds)), "") << name << ": bounds";
            EXPECT_EQ (join (missingPictures (*live)), "") << name << ": pictures";
            closeEditor();
        }
    }
}
} // namespace
