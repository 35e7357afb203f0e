/*
 * Loads and releases the skins from eight threads at once and checks that no count is lost, then
 * that nested loads need as many releases.
 */
#include "gui/services/SkinUsers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (SkinUsers, CountsUsersAcrossThreads)
{
    // Counts are compared with this start value, so users that already exist do not matter.
    const auto before = velqo::gui::getSkinUserCount();

    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([] {
            for (int j = 0; j < 1000; ++j)
            {
                velqo::gui::loadSkins();
                velqo::gui::releaseSkins();
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (velqo::gui::getSkinUserCount(), before);

    velqo::gui::loadSkins();
    velqo::gui::loadSkins();
    velqo::gui::releaseSkins();
    EXPECT_EQ (velqo::gui::getSkinUserCount(), before + 1);
    velqo::gui::releaseSkins();
    EXPECT_EQ (velqo::gui::getSkinUserCount(), before);
}
