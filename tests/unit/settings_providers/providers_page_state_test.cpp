#include "app/dictation/dictation_pipeline.h"
#include "app/modes/mode_storage.h"
#include "app/settings/providers/providers_page.h"
#include "app/settings/providers/providers_page_state.h"
#include "app/settings/settings_navigator.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/local/download_dialog.h"
#include "app/transcription/local/download_dialog_state.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "editor_fixture.h"
#include "platform/folders.h"
#include "support/coro.h"
#include "support/event_turns.h"
#include "support/question_shown.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

class ProvidersPageTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        QDir(modelsFolder(platform::folders::applicationSupport())).removeRecursively();
        QDir().mkpath(modelsFolder(platform::folders::applicationSupport()));
        QFile(modelFilePath(platform::folders::applicationSupport(), *findLocalModel("pro"))).open(QIODevice::WriteOnly);
        for (const char *id : {"1", "2"}) {
            Provider p;
            p.id = id;
            p.name = QStringLiteral("Provider %1").arg(id);
            p.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
            p.updatedAt = p.createdAt;
            runTask(ProviderStorage::saveProvider(p));
            runTask(ProviderKeyStorage::setApiKey(id, "key"));
        }
        for (const char *id : {"1_a", "1_b", "2_a"})
            runTask(ProviderStorage::saveModel(model(id)));
    }
    static ProviderModel model(const QString &id)
    {
        ProviderModel m;
        m.id = id;
        m.providerId = id.section('_', 0, 0);
        m.name = "Model " + id;
        m.modelId = "whisper-1";
        m.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
        return m;
    }
    static Mode mode(const QString &name, const QString &engine, const QString &modelId)
    {
        Mode m = ModeStorage::defaultMode();
        m.id = name;
        m.name = name;
        m.transcriptionMode = engine;
        m.providerModelId = modelId;
        return m;
    }
    // A question the user answers with `yes`.
    static std::function<QCoro::Task<bool>()> answering(bool yes)
    {
        return [yes]() -> QCoro::Task<bool> { co_return yes; };
    }
    // Runs a deletion and answers the refused mode names; `confirm` answers the question.
    template<typename Deletion>
    QStringList refusedBy(Deletion deletion, bool confirm = true)
    {
        QStringList refused;
        ProvidersPageState::Dialogs dialogs{[&](QStringList names) -> QCoro::Task<> {
                                                refused = names;
                                                co_return;
                                            },
                                            answering(confirm)};
        runTask(deletion(dialogs));
        return refused;
    }

    ProvidersPageState state{[] { return QStringLiteral("x86_64"); }};
};

TEST_F(ProvidersPageTest, LoadsProvidersInStoreOrderAndKeepsExpandedCardsAcrossReloads)
{
    EXPECT_TRUE(state.isLoading());
    runTask(state.loadProviders());
    EXPECT_FALSE(state.isLoading());
    ASSERT_EQ(state.providersWithModels().size(), 2);
    EXPECT_EQ(state.providersWithModels()[0].models.size(), 2);
    EXPECT_TRUE(state.canDeleteModelOf("1"));
    EXPECT_FALSE(state.canDeleteModelOf("2"));
    EXPECT_TRUE(state.showsLocalModels());
    EXPECT_FALSE(state.isDownloaded("standard"));
    EXPECT_TRUE(state.isDownloaded("pro"));

    state.toggleProvider("2");
    state.toggleLocalModels();
    runTask(state.loadProviders());
    EXPECT_TRUE(state.isProviderExpanded("2"));
    EXPECT_FALSE(state.isProviderExpanded("1"));
    EXPECT_TRUE(state.localModelsExpanded());

    // Deleting a model file asks first; an unknown key does nothing.
    QStringList failures;
    const auto failed = [&](QString text) { failures.append(text); };
    runTask(state.deleteLocalModel("pro", answering(false), failed));
    EXPECT_TRUE(state.isDownloaded("pro"));
    runTask(state.deleteLocalModel("nope", answering(true), failed));
    runTask(state.deleteLocalModel("pro", answering(true), failed));
    EXPECT_FALSE(state.isDownloaded("pro"));
    EXPECT_TRUE(failures.isEmpty());

    EXPECT_TRUE(runsLocalModels("arm64"));
    EXPECT_FALSE(runsLocalModels("i386"));
}

TEST_F(ProvidersPageTest, DeletionsAreRefusedWhileModesUseTheModelsAndThenRemoveKeysToo)
{
    for (const Mode &m : {mode("Dictate", "custom", "1_b"), mode("Notes", "custom", "1_a"), mode("Cloudy", "cloud", "2_a")})
        runTask(ModeStorage::saveMode(m));
    runTask(state.loadProviders());
    const Provider first = state.providersWithModels()[0].provider;
    const Provider second = state.providersWithModels()[1].provider;

    EXPECT_EQ(refusedBy([&](auto dialogs) { return state.deleteProvider(first, dialogs); }),
              (QStringList{"Dictate", "Notes"}));
    // A cloud mode that still names a model keeps the model but not its provider.
    EXPECT_EQ(refusedBy([&](auto dialogs) { return state.deleteModel(model("2_a"), dialogs); }), QStringList{"Cloudy"});
    EXPECT_TRUE(refusedBy([&](auto dialogs) { return state.deleteProvider(second, dialogs); }, false).isEmpty());
    EXPECT_EQ(state.providersWithModels().size(), 2);  // answered Cancel

    EXPECT_TRUE(refusedBy([&](auto dialogs) { return state.deleteProvider(second, dialogs); }).isEmpty());
    ASSERT_EQ(state.providersWithModels().size(), 1);
    EXPECT_TRUE(runTask(ProviderStorage::getModelsByProviderId("2")).isEmpty());
    ProviderKeyStorage::clearCache();
    EXPECT_FALSE(runTask(ProviderKeyStorage::getApiKey("2")));

    EXPECT_EQ(refusedBy([&](auto dialogs) { return state.deleteModel(model("1_a"), dialogs); }), QStringList{"Notes"});
    runTask(ModeStorage::deleteMode("Notes"));
    EXPECT_TRUE(refusedBy([&](auto dialogs) { return state.deleteModel(model("1_a"), dialogs); }).isEmpty());
    EXPECT_EQ(state.providersWithModels()[0].models.size(), 1);
}

}

namespace {

TEST_F(ProvidersPageTest, OnlyAProviderWithTwoModelsOffersToDeleteOneAndTheEditorOpensAboveThePage)
{
    QStackedWidget stack;
    SettingsNavigator navigator(&stack);
    auto *page = new ProvidersPage({&navigator, {}});
    stack.addWidget(page);
    stack.show();
    waitUntil([&] { return !page->state().isLoading(); });
    EXPECT_EQ(page->findChild<QWidget *>("modelRow_1_a"), nullptr);  // collapsed
    page->state().toggleProvider("1");
    page->state().toggleProvider("2");
    QCoreApplication::processEvents();

    const auto deleteButton = [&](const char *row) {
        return page->findChild<QWidget *>(row)->findChild<QToolButton *>("deleteModel");
    };
    EXPECT_TRUE(deleteButton("modelRow_1_a")->isEnabled());
    EXPECT_TRUE(deleteButton("modelRow_1_b")->isEnabled());
    EXPECT_FALSE(deleteButton("modelRow_2_a")->isEnabled());

    QTest::mouseClick(page->findChild<QWidget *>("modelRow_2_a")->findChild<QToolButton *>("editModel"), Qt::LeftButton);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.top()->objectName(), "EditModelPage");
    navigator.popAll();
}

TEST_F(ProvidersPageTest, TheListKeepsItsScrollPositionThroughExpansionsAndReloads)
{
    QStackedWidget stack;
    SettingsNavigator navigator(&stack);
    auto *page = new ProvidersPage({&navigator, {}});
    stack.addWidget(page);
    stack.resize(500, 300);
    stack.show();
    waitUntil([&] { return !page->state().isLoading(); });
    page->state().toggleProvider("1");
    page->state().toggleProvider("2");
    QTest::mouseClick(page->findChild<QWidget *>("localModelsHeader"), Qt::LeftButton);
    // The list on show, once the layout has settled.
    const auto scrollBar = [&] {
        QCoreApplication::processEvents();
        for (QScrollArea *scroll : page->findChildren<QScrollArea *>()) {
            if (scroll->isVisible())
                return scroll->verticalScrollBar();
        }
        return static_cast<QScrollBar *>(nullptr);
    };
    ASSERT_GT(scrollBar()->maximum(), 150);
    scrollBar()->setValue(60);

    page->state().toggleProvider("2");
    EXPECT_EQ(scrollBar()->value(), 60);
    page->state().toggleProvider("2");
    EXPECT_EQ(scrollBar()->value(), 60);
    runTask(page->state().loadProviders());
    EXPECT_EQ(scrollBar()->value(), 60);
    EXPECT_TRUE(page->state().localModelsExpanded());
}

// The hotkey closes the settings while a deletion's question is open: the
// question closes with the page and nothing is deleted, nor refused later.
TEST_F(ProvidersPageTest, AQuestionOpenWhenThePageGoesClosesWithItAndDeletesNothing)
{
    runTask(ModeStorage::saveMode(mode("Notes", "custom", "1_b")));
    const struct
    {
        const char *row;
        const char *button;
    } cases[] = {
        {"modelRow_1_a", "deleteModel"},  // asked
        {"modelRow_1_b", "deleteModel"},  // refused: a mode uses it
        {nullptr, "deleteLocalModel_pro"},
    };
    for (const auto &deletion : cases) {
        SCOPED_TRACE(deletion.button);
        QStackedWidget stack;
        SettingsNavigator navigator(&stack);
        QPointer<ProvidersPage> page = new ProvidersPage({&navigator, {}});
        stack.addWidget(page);
        stack.show();
        waitUntil([&] { return !page->state().isLoading(); });
        page->state().toggleProvider("1");
        page->state().toggleLocalModels();
        QCoreApplication::processEvents();
        QWidget *row = deletion.row ? page->findChild<QWidget *>(deletion.row) : page.data();
        ASSERT_NE(row, nullptr);
        auto *remove = row->findChild<QToolButton *>(deletion.button);
        ASSERT_NE(remove, nullptr);

        QPointer<QMessageBox> question;
        testsupport::whenQuestionShows(&stack, [&](QMessageBox *box) {
            question = box;
            page->deleteLater();
        });
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_SOON(question && !page);
        ASSERT_SOON(!question);
        testsupport::settle();
        EXPECT_EQ(runTask(ProviderStorage::getModelsByProviderId("1")).size(), 2);
        EXPECT_TRUE(QFile::exists(modelFilePath(platform::folders::applicationSupport(), *findLocalModel("pro"))));
        EXPECT_TRUE(stack.findChildren<QMessageBox *>().isEmpty());
    }
}

// The settings close over a download started here (a hotkey press after the
// question, a sign-out): the page goes with its download, which ends, and the
// same model then downloads whole from the page opened again.
TEST_F(ProvidersPageTest, APageClosedMidDownloadLeavesNoPartAndTheSameDownloadRunsAgain)
{
    const QString repository = "/ggerganov/whisper.cpp/resolve/main/";
    const QString target = modelFilePath(platform::folders::applicationSupport(), *findLocalModel("standard"));
    fakes::FakeHttpServer hub;
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, QByteArray(1024 * 1024, 'm'));
    slow.chunkSize = 8 * 1024;
    slow.chunkDelay = std::chrono::milliseconds(10);
    hub.on("GET", repository + "ggml-small.bin", slow);
    transcription_service::setModelHubUrl(hub.baseUrl());
    LocalTranscriptionService &downloads = transcription_service::localTranscriptionService();

    QStackedWidget stack;
    SettingsNavigator navigator(&stack);
    // Opens the page and clicks the model's download button; answers the dialog.
    const auto download = [&](QPointer<ProvidersPage> &page) {
        page = new ProvidersPage({&navigator, {}});
        page->setClock(clock);
        stack.addWidget(page);
        stack.show();
        waitUntil([&] { return !page->state().isLoading(); });
        page->state().toggleLocalModels();
        QCoreApplication::processEvents();
        auto *button = page->findChild<QToolButton *>("downloadLocalModel_standard");
        EXPECT_NE(button, nullptr);
        if (button)
            button->click();
        return stack.findChild<DownloadProgressDialog *>();
    };

    QPointer<ProvidersPage> page;
    QPointer<DownloadProgressDialog> dialog = download(page);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().progress() > 0; }, soonLimitMs));
    EXPECT_TRUE(downloads.isDownloading());
    delete page;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, soonLimitMs));
    EXPECT_FALSE(downloads.isDownloading());
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));

    slow.body.truncate(128 * 1024);
    hub.on("GET", repository + "ggml-small.bin", slow);
    dialog = download(page);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().isCompleted() || dialog->state().hasError(); }, soonLimitMs));
    EXPECT_EQ(dialog->state().statusText(), "Download completed!");
    EXPECT_EQ(QFileInfo(target).size(), 128 * 1024);
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().isDownloaded("standard"); }, soonLimitMs));
    transcription_service::setModelHubUrl({});
}

}
