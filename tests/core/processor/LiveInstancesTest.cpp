/*
 * Checks the process-wide list of live processors and the count of skin users that goes with it.
 * Wrapping a product in LiveProcessor adds it to both, and destroying the wrapper takes it out
 * again. The tests compare against counts taken at their start, since the list is shared by the
 * whole process.
 */
#include "StateTestSupport.h"
#include "core/files/ErrorLog.h"
#include "support/FixtureResources.h"
#include "gui/skins/SkinAccess.h"

#include <gtest/gtest.h>

using velqo::test::TestProduct;

TEST (LiveInstances, ListsCompleteProcessorsAndSharesTheSkins)
{
    const auto instancesBefore = velqo::liveInstances::getNumInstances();
    const auto skinUsersBefore = velqo::gui::getSkinUserCount();

    auto first = std::make_unique<velqo::LiveProcessor<TestProduct>>();
    auto second = std::make_unique<velqo::LiveProcessor<TestProduct>>();
    EXPECT_EQ (velqo::liveInstances::getNumInstances(), instancesBefore + 2);
    EXPECT_EQ (velqo::gui::getSkinUserCount(), skinUsersBefore + 2);

    std::vector<velqo::VELQOAudioProcessorBase*> seen;
    velqo::liveInstances::forEach ([&] (auto* processor) { seen.push_back (processor); });
    // The list keeps the order of construction, so the two newest entries are the last two,
    // whatever was there before.
    ASSERT_GE (seen.size(), 2u);
    EXPECT_EQ (seen[seen.size() - 2], first.get());
    EXPECT_EQ (seen.back(), second.get());

    first.reset();
    EXPECT_EQ (velqo::liveInstances::getNumInstances(), instancesBefore + 1);
    EXPECT_EQ (velqo::gui::getSkinUserCount(), skinUsersBefore + 1);

    second.reset();
    EXPECT_EQ (velqo::liveInstances::getNumInstances(), instancesBefore);
    EXPECT_EQ (velqo::gui::getSkinUserCount(), skinUsersBefore);
}

TEST (LiveInstances, AProductNeverSeesAHalfBuiltNeighbour)
{
    // A product whose constructor walks the list: it must not find itself.
    struct Walker : TestProduct
    {
        Walker()
        {
            // This runs while the wrapper around Walker is still under construction. The instance
            // may join the list only once the product's own constructor has finished.
            velqo::liveInstances::forEach ([this] (auto* processor) { sawItself |= processor == this; });
        }
        bool sawItself = false;
    };

    velqo::LiveProcessor<Walker> walker;
    EXPECT_FALSE (walker.sawItself);
    EXPECT_GE (velqo::liveInstances::getNumInstances(), 1);
}

TEST (LiveInstances, BrokenSkinsAreLoggedNeverThrownIntoTheHost)
{
    const velqo::test::ScopedAppDataFolder folder;
    // The broken document must be in place before the product is built, because the skins are
    // loaded during construction.
    velqo::test::fixtureResources::set ("skins_json", "{ not json");
    const auto skinUsersBefore = velqo::gui::getSkinUserCount();

    std::unique_ptr<velqo::LiveProcessor<TestProduct>> product;
    EXPECT_NO_THROW (product = std::make_unique<velqo::LiveProcessor<TestProduct>>());
    velqo::test::fixtureResources::reset();

    const auto log = folder.getProductFolder ("TestProduct").getChildFile (velqo::utilities::errorLogFileName);
    EXPECT_TRUE (log.loadFileAsString().contains ("skin documents")) << log.loadFileAsString();
    // A product whose skins failed to load still counts as a user, so that its destruction brings
    // the count back to where it was.
    EXPECT_EQ (velqo::gui::getSkinUserCount(), skinUsersBefore + 1);

    product.reset();
    EXPECT_EQ (velqo::gui::getSkinUserCount(), skinUsersBefore);
}
