/*
 * Tests InformationPageState. Copying puts the support address on the clipboard and sets a copied
 * mark, which clears two seconds after the first click; a second click does not extend it. The
 * clipboard outlives the page, and the website link shows the domain.
 */
#include "app/settings/pages/information_page_state.h"
#include "fakes/fake_clock.h"
#include "support/coro.h"
#include "platform/detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

TEST(InformationPageState, CopyMarkClearsTwoSecondsAfterTheFirstClick)
{
    fakes::FakeClock clock;
    InformationPageState state(clock);
    // Started detached because the copy coroutine waits on the clock before clearing the mark.
    platform::startDetached(state.copyEmailToClipboard(), QStringLiteral("copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), InformationPageState::supportAddress);
    EXPECT_TRUE(state.emailCopied());
    clock.advance(std::chrono::seconds(1));
    // A second click at 1 s leaves the deadline alone: at 1 s + 999 ms the mark is still set, and
    // 1 ms later it is gone.
    platform::startDetached(state.copyEmailToClipboard(), QStringLiteral("copy"));
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(state.emailCopied());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(state.emailCopied());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(state.emailCopied());
}

TEST(InformationPageState, LeavingThePageKeepsTheClipboard)
{
    fakes::FakeClock clock;
    auto state = std::make_unique<InformationPageState>(clock);
    platform::startDetached(state->copyEmailToClipboard(), QStringLiteral("copy"));
    // The page is destroyed while its two-second wait is pending. Running the clock past that wait
    // must leave the clipboard unchanged.
    state.reset();
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), InformationPageState::supportAddress);
}

TEST(InformationPageState, WebsiteLinkShowsTheDomain)
{
    EXPECT_EQ(InformationPageState::websiteDomain(), QStringLiteral("murmelo.app"));
}
