/*
 * Tests the modes settings widgets: the drop-index helper, ModeCardList's drop handling, and
 * ModesPage inside a full SettingsPage. The fixture stores the modes, opens a SettingsPage,
 * selects entry 1 of its frame state and settles the event loop. Tests then find cards, buttons
 * and the editor by type and object name through the current page and the navigator. They read
 * storage back with ModeStorage::getModes to check what was saved.
 */
#include "app/modes/mode_storage.h"
#include "app/settings/modes/edit_mode_page.h"
#include "app/settings/modes/mode_card.h"
#include "app/settings/modes/mode_card_list.h"
#include "app/settings/modes/modes_page.h"
#include "app/settings/modes/modes_page_state.h"
#include "app/settings/remote_mode_manager.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_page.h"
#include "support/coro.h"
#include "support/main_handler_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fifty rounds let queued coroutine steps, layouts and deferred deletions finish before a test
// reads any widget.
void settle()
{
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents();
        // Replaced cards go with deleteLater, which a bare processEvents leaves waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Same shape as a stored cloud mode: input "auto", output "same", no prompt and both optionals
// empty.
Mode cloudMode(const QString &id)
{
    return Mode{id, "Mode " + id, "cloud", "auto", "same", {}, std::nullopt, std::nullopt};
}

// The settings view on the modes page, over the modes stored first.
class ModesPageTest : public ::testing::Test
{
protected:
    // Modes are stored before the page is built so its first load reads them. select(1) must reach
    // the modes page, which the casts to ModesPage rely on.
    void open(const QList<Mode> &modes)
    {
        runTask(ModeStorage::reorderModes(modes));
        view = std::make_unique<SettingsPage>([] {}, [] {});
        view->resize(900, 700);
        view->show();
        view->state().select(1);
        settle();
    }

    // Searches the current page on every call, because cards are replaced after a reorder and old
    // pointers go stale.
    QList<ModeCard *> cards() const { return view->currentPage()->findChildren<ModeCard *>(); }
    // Null whenever the navigator's top page is not an EditModePage, for example after the editor
    // is popped.
    EditModePage *editor() const { return qobject_cast<EditModePage *>(view->navigator().top()); }

    testsupport::MainHandlerFixture main;
    std::unique_ptr<SettingsPage> view;
};

TEST(ModeDropIndex, CountsTheCardsAboveTheDropInTheListBeforeTheMove)
{
    // These are the centre heights of three 100-pixel cards. The index counts the middles above y:
    // 0 gives 0, 60 passes 50 and gives 1, 149 is short of 150 and gives 1, 200 gives 2, and 400
    // gives 3.
    const QList<int> middles{50, 150, 250};
    struct Case
    {
        int y;
        int index;
    };
    for (const Case &each : {Case{0, 0}, Case{60, 1}, Case{149, 1}, Case{200, 2}, Case{400, 3}})
        EXPECT_EQ(modeDropIndex(middles, each.y), each.index) << each.y;
}

TEST(ModeCardList, ADropReportsTheOldIndexAndTheDropIndexUnlessNothingMoves)
{
    QList<QPair<int, int>> moves;
    // Records every move the list reports so the test can check both order and absence.
    ModeCardList list([&moves](int oldIndex, int newIndex) { moves.append({oldIndex, newIndex}); });
    QList<QWidget *> cards;
    for (int index = 0; index < 3; ++index) {
        cards.append(new QWidget);
        cards.last()->setFixedHeight(100);
    }
    list.setCards(cards);
    list.resize(300, 400);
    list.show();
    settle();
    auto drop = [&list](int oldIndex, int y) {
        QMimeData data;
        // The payload carries the dragged card's old index as decimal text under the list's own
        // MIME type.
        data.setData(ModeCardList::mimeType, QByteArray::number(oldIndex));
        QDropEvent event(QPointF(20, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the list: the application only routes drops of a running drag.
        static_cast<QObject &>(list).event(&event);
    };
    // Card 0 dropped at the bottom of card 2 is below all three middles, so it reports (0, 3).
    // Card 2 dropped at y 0 reports (2, 0). The two drops on card 1's own edges would leave it in
    // place, so they report nothing.
    const int last = cards[2]->geometry().bottom();
    drop(0, last);
    drop(2, 0);
    // Dropped onto its own place, just above or below itself.
    drop(1, cards[1]->geometry().top());
    drop(1, cards[1]->geometry().bottom());
    EXPECT_EQ(moves, (QList<QPair<int, int>>{{0, 3}, {2, 0}}));
}

TEST_F(ModesPageTest, DraggingTheFirstOfThreeBelowTheLastMovesItToTheThirdPlace)
{
    open({cloudMode("A"), cloudMode("B"), cloudMode("C")});
    auto *page = qobject_cast<ModesPage *>(view->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(cards().size(), 3);
    // Index 3 is counted in the list before the move, so A goes after C and the order becomes B,
    // C, A.
    page->state().reorderModes(0, 3);
    settle();
    QStringList order;
    for (const Mode &mode : runTask(ModeStorage::getModes()))
        order << mode.id;
    EXPECT_EQ(order, (QStringList{"B", "C", "A"}));
    ASSERT_EQ(cards().size(), 3);
    QStringList firstCard;
    // The first card's labels must now include "Mode B", which shows the cards were rebuilt in the
    // stored order.
    for (QLabel *label : cards()[0]->findChildren<QLabel *>())
        firstCard << label->text();
    EXPECT_TRUE(firstCard.contains("Mode B")) << firstCard.join(", ").toStdString();
}

TEST_F(ModesPageTest, ASingleModeCannotBeDeletedAndAnEditorLeftStoresNothing)
{
    open({cloudMode("A")});
    ASSERT_EQ(cards().size(), 1);
    EXPECT_FALSE(cards()[0]->deleteButton()->isEnabled());

    view->currentPage()->findChild<QPushButton *>("createModeButton")->click();
    settle();
    ASSERT_NE(editor(), nullptr);
    // Saving with an empty name keeps the editor on top and shows the name error.
    editor()->findChild<QPushButton *>("saveModeButton")->click();
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->findChild<QLabel *>("fieldError")->text(), "Please enter a mode name");
    EXPECT_TRUE(editor()->findChild<QLabel *>("fieldError")->isVisibleTo(editor()));

    QTest::keyClicks(editor()->findChild<QLineEdit *>("modeNameField"), "Unsaved");
    EXPECT_EQ(editor()->state().name(), "Unsaved");
    // Leaving with an unsaved name pops the editor to depth 0 and stores nothing, so storage still
    // holds one mode.
    editor()->findChild<QToolButton *>("backButton")->click();
    settle();
    EXPECT_EQ(view->navigator().depth(), 0);
    EXPECT_EQ(runTask(ModeStorage::getModes()).size(), 1);
}

TEST_F(ModesPageTest, TheEditorOfAModeWhoseProviderIsGoneShowsWhy)
{
    Mode orphan = cloudMode("A");
    // A custom engine pointing at a model id that no stored provider has.
    orphan.transcriptionMode = "custom";
    orphan.providerModelId = "gone";
    open({orphan, cloudMode("B")});
    ASSERT_EQ(cards().size(), 2);
    EXPECT_TRUE(cards()[0]->deleteButton()->isEnabled());
    cards()[0]->editButton()->click();
    settle();
    ASSERT_NE(editor(), nullptr);
    QStringList errors;
    // Only visible error labels count, because the editor holds several fieldError labels.
    for (QLabel *label : editor()->findChildren<QLabel *>("fieldError"))
        if (label->isVisibleTo(editor()))
            errors << label->text();
    EXPECT_EQ(errors, QStringList{"The provider or model of this mode no longer exists. Please choose another provider."});
    EXPECT_EQ(editor()->findChild<QPushButton *>("saveModeButton")->text(), "Save Changes");
    // Saving while the provider is missing keeps the editor open at depth 1.
    editor()->findChild<QPushButton *>("saveModeButton")->click();
    settle();
    EXPECT_EQ(view->navigator().depth(), 1);
}

}

// The description takes the width beside the Create button instead of a
// narrow column, so a long translation wraps into few lines.
TEST_F(ModesPageTest, TheDescriptionTakesTheWidthBesideTheCreateButton)
{
    open({cloudMode("a"), cloudMode("b")});
    const auto *description = view->currentPage()->findChild<QLabel *>(QStringLiteral("modesDescription"));
    const auto *create = view->currentPage()->findChild<QPushButton *>(QStringLiteral("createModeButton"));
    ASSERT_NE(description, nullptr);
    ASSERT_NE(create, nullptr);
    // Compares the description's right edge with the button's left edge in page coordinates,
    // allowing a 40-pixel gap.
    const int right = description->mapTo(view->currentPage(), QPoint(description->width(), 0)).x();
    const int buttonLeft = create->mapTo(view->currentPage(), QPoint(0, 0)).x();
    EXPECT_GE(right, buttonLeft - 40);
}
