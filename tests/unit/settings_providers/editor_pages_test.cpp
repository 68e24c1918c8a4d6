#include "app/i18n/current_translations.h"
#include "app/i18n/interface_language.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/edit_provider_page.h"
#include "app/settings/providers/edit_provider_page_state.h"
#include "editor_fixture.h"
#include "platform/detached.h"
#include "support/coro.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class EditorPagesTest : public EditorTest
{
protected:
    void TearDown() override { runTask(locale::setLanguage(QStringLiteral("en"))); }

    // A new OpenAI provider with every field filled in.
    static void fill(EditProviderPageState &state)
    {
        state.setName("My OpenAI");
        state.setApiKey("sk-typed-key");
        state.setPredefinedModel(getPredefinedModels(ProviderType::openai).first());
    }

    static QRect placeIn(const QWidget *page, const QWidget *child)
    {
        return QRect(child->mapTo(page, QPoint(0, 0)), child->size());
    }
};

// A notice never hides the buttons the user needs, in a language with long
// texts too.
TEST_F(EditorPagesTest, NoticesStandClearOfTheFooterButtons)
{
    for (const char *language : {"en", "de", "ru"}) {
        runTask(locale::setLanguage(QString::fromLatin1(language)));
        EditProviderPage page(std::nullopt, clock);
        page.resize(700, 600);
        page.show();
        QTest::qWait(0);
        fill(page.state());
        runTask(page.state().saveProvider());
        auto *notice = page.findChild<QLabel *>(QStringLiteral("pageNotice"));
        ASSERT_NE(notice, nullptr) << language;
        EXPECT_EQ(notice->text(), t.provider.testConnectionRequired());
        // The window changes size while the notice is shown: it keeps clear.
        for (const QSize size : {QSize(700, 600), QSize(640, 480)}) {
            page.resize(size);
            QTest::qWait(0);
            for (const char *name : {"cancelButton", "primaryButton"}) {
                auto *button = page.findChild<QPushButton *>(QString::fromLatin1(name));
                ASSERT_NE(button, nullptr);
                EXPECT_FALSE(placeIn(&page, notice).intersects(placeIn(&page, button)))
                    << language << " " << name << " " << size.height();
            }
            EXPECT_TRUE(page.rect().contains(placeIn(&page, notice))) << language;
        }
    }
}

// "Testing..." turns the busy ring, as every other wait does, where the button
// otherwise shows its icon.
TEST_F(EditorPagesTest, TestingShowsTheBusyRingInTheButton)
{
    fakes::ScriptedResponse silent = fakes::ScriptedResponse::json(200, R"({"text":""})");
    silent.delay = 10min;
    server.on("POST", transcriptions, silent);
    EditProviderPage page(std::nullopt, clock);
    page.resize(700, 600);
    page.show();
    EditProviderPageState &state = page.state();
    fill(state);
    auto *button = page.findChild<QPushButton *>(QStringLiteral("testConnectionButton"));
    auto *ring = page.findChild<QWidget *>(QStringLiteral("testingRing"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());

    platform::startDetached(state.testConnection(), "test: ");
    waitUntil([&] { return !server.requests().isEmpty(); });
    QTest::qWait(0);
    EXPECT_EQ(button->text(), "Testing...");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(button->rect().contains(ring->geometry()));
    // The ring stands before the text, in the icon's place, never over it.
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    const int textStart = (button->width() - textWidth + button->iconSize().width() + 4) / 2;
    EXPECT_LE(ring->geometry().right(), textStart);
    EXPECT_GE(ring->geometry().left(), (button->width() - textWidth - button->iconSize().width() - 4) / 2 - 1);

    clock.advance(ConnectionTestState::timeLimit);
    waitUntil([&] { return !state.test().isTesting(); });
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(button->text(), "Test Connection");
}

}
