/*
 * Tests EditModePageState, the logic behind the page that creates or edits a mode, with no widgets
 * involved. FakeUi stands in for the user: it records each question and notice, answers from its
 * flags, and can hold a download or the provider editor open on a Completer until the test
 * completes it. The fixture builds the state with a RemoteModeManager, a fake clock and a fixed
 * processor architecture, then runs both loaders before handing it out. One test builds the state
 * itself to check what happens before the providers are read. What a save wrote is checked by
 * reading the modes back through ModeStorage, and each test starts with an empty models folder.
 */
#include "app/settings/modes/edit_mode_page_state.h"

#include "app/modes/mode_storage.h"
#include "app/settings/remote_mode_manager.h"
#include "app/support/completer.h"
#include "fakes/fake_clock.h"
#include "platform/detached.h"
#include "platform/folders.h"
#include "provider_records.h"
#include "support/event_turns.h"
#include "support/main_handler_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using settingsmodestest::addProvider;

namespace {

QString modelPath(const QString &key)
{
    return modelFilePath(platform::folders::applicationSupport(), *findLocalModel(key));
}

// An ASSERT failure here returns only from this helper, not from the calling test.
void putModelFile(const QString &key)
{
    QDir().mkpath(modelsFolder(platform::folders::applicationSupport()));
    QFile file(modelPath(key));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("model");
}

// Answers for the user and records what the editor asked and said.
class FakeUi : public EditModePageUi
{
public:
    // Records the question so tests can check what was asked, then answers with acceptDownload.
    QCoro::Task<bool> confirmDownload(LocalModelInfo model) override
    {
        questions << "download " + model.modelKey;
        co_return acceptDownload;
    }

    // Not recorded as a question. When completeDownload is set, it writes the model file, so the
    // state finds the model on disk just as after a real download.
    QCoro::Task<bool> downloadWithProgress(LocalModelInfo model) override
    {
        // A test can keep the download pending until it completes the Completer.
        if (holdDownload) {
            auto released = holdDownload->settled();
            co_await released;
        }
        if (completeDownload)
            putModelFile(model.modelKey);
        co_return completeDownload;
    }

    QCoro::Task<bool> confirmDeleteModel(LocalModelInfo model) override
    {
        questions << "delete " + model.modelKey;
        co_return acceptDelete;
    }

    // On success it registers a provider named "New <key>" with one model "<key>-model" and
    // returns its key; an empty newProvider stands for the user closing the editor without saving.
    QCoro::Task<std::optional<QString>> createProvider() override
    {
        questions << "provider editor";
        if (holdProviderEditor) {
            auto closed = holdProviderEditor->settled();
            co_await closed;
        }
        if (newProvider)
            addProvider(*newProvider, "New " + *newProvider, *newProvider + "-model");
        co_return newProvider;
    }

    void showNotice(QString text, Notice kind) override { notices << QPair(text, kind); }
    // Counts how often the editor asks to leave the page; the tests treat each count as one
    // successful save.
    void leave() override { ++leaves; }

    bool acceptDownload = true;
    bool completeDownload = true;
    bool acceptDelete = true;
    std::optional<QString> newProvider;
    // Null means the fake does not wait.
    Completer *holdDownload = nullptr;
    Completer *holdProviderEditor = nullptr;
    QStringList questions;
    QList<QPair<QString, Notice>> notices;
    int leaves = 0;
};

class EditModePageStateTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir(modelsFolder(platform::folders::applicationSupport())).removeRecursively(); }

    // An opened editor whose loaders have finished.
    std::unique_ptr<EditModePageState> open(std::optional<Mode> mode = std::nullopt,
                                            const QString &architecture = "arm64")
    {
        auto state = std::make_unique<EditModePageState>(std::move(mode), manager, ui, clock);
        // The reader is set before the loaders run, so the engine list is built for the given
        // architecture.
        state->setCpuArchitectureReader([architecture] { return architecture; });
        runTask(state->loadDownloadedModels());
        runTask(state->loadProvidersWithModels());
        return state;
    }

    // A stored mode with id 42, prompt "Be brief", and neither a local model nor a provider model.
    static Mode stored(const QString &engine)
    {
        return Mode{"42", "Stored", engine, "de", "fr", "Be brief", std::nullopt, std::nullopt};
    }

    QList<Mode> storedModes() { return runTask(ModeStorage::getModes()); }

    testsupport::MainHandlerFixture main;
    RemoteModeManager manager;
    fakes::FakeClock clock;
    FakeUi ui;
};

QStringList values(const QList<EngineEntry> &entries)
{
    QStringList list;
    for (const EngineEntry &entry : entries)
        list << entry.value;
    return list;
}

// The new-mode defaults are checked: cloud engine, automatic input language, and output language
// the same as the input.
TEST_F(EditModePageStateTest, ANewModeIsStoredOnlyWithANameAndGetsTheMillisecondsOfTheSave)
{
    const auto state = open();
    EXPECT_EQ(state->title(), "Create New Mode");
    EXPECT_EQ(state->saveButtonText(), "Create Mode");
    EXPECT_EQ(state->selectedTranscriptionMode(), "cloud");
    EXPECT_EQ(state->selectedInputLanguage(), "auto");
    EXPECT_EQ(state->selectedOutputLanguage(), "same");
    const int before = int(storedModes().size());

    runTask(state->saveMode());
    EXPECT_EQ(state->nameError(), "Please enter a mode name");
    EXPECT_EQ(ui.leaves, 0);
    EXPECT_EQ(storedModes().size(), before);

    // Three spaces count as a name: the check rejects only an empty one.
    state->setName("   ");
    state->setInstructions("Formal tone");
    state->onOutputLanguageChosen("de");
    // The new mode's id is the clock's time in milliseconds at the save, so advancing the clock
    // makes the id distinct.
    clock.advance(90s);
    runTask(state->saveMode());
    EXPECT_EQ(state->nameError(), std::nullopt);
    EXPECT_EQ(ui.leaves, 1);
    const Mode saved = storedModes().last();
    EXPECT_EQ(saved.id, QString::number(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(saved.name, "   ");
    EXPECT_EQ(saved.transcriptionMode, "cloud");
    EXPECT_EQ(saved.outputLanguage, "de");
    EXPECT_EQ(saved.prompt, "Formal tone");
    EXPECT_EQ(saved.localModel, std::nullopt);
    EXPECT_EQ(saved.providerModelId, std::nullopt);
    // The manager's own list is updated along with storage.
    EXPECT_EQ(manager.modes.last().id, saved.id);
}

// The limit counts UTF-16 units. The smiley is a surrogate pair of two units, so 63 + 2 = 65 drops
// it whole, while 62 + 2 = 64 keeps it.
TEST_F(EditModePageStateTest, TheNameKeepsSixtyFourUnitsWithoutHalfACharacter)
{
    const auto state = open();
    state->setName(QString(70, 'a'));
    EXPECT_EQ(state->name(), QString(64, 'a'));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    state->setName(QString(63, 'a') + smile);
    EXPECT_EQ(state->name(), QString(63, 'a'));
    state->setName(QString(62, 'a') + smile);
    EXPECT_EQ(state->name(), QString(62, 'a') + smile);
}

TEST_F(EditModePageStateTest, TheEngineFieldOffersLocalWhereTheEngineRunsAndTheProvidersAfterARule)
{
    // On i386, local is missing; x86_64 offers it, as does the fixture's default arm64.
    EXPECT_EQ(values(open(std::nullopt, "i386")->engineEntries()), (QStringList{"cloud", "_create_provider"}));
    EXPECT_TRUE(values(open(std::nullopt, "x86_64")->engineEntries()).contains("local"));

    addProvider("p1", "Work", "m1");
    addProvider("p2", "Home", "m2");
    const auto state = open();
    const QList<EngineEntry> entries = state->engineEntries();
    // Providers appear between the separator and "Add Provider", in the order they were added.
    EXPECT_EQ(values(entries),
              (QStringList{"cloud", "local", "_separator", "provider:p1", "provider:p2", "_create_provider"}));
    EXPECT_EQ(entries[0].label, "Murmelo Cloud");
    EXPECT_EQ(entries[1].label, "Local Models");
    EXPECT_EQ(entries[2].kind, EngineEntry::Kind::separator);
    EXPECT_EQ(entries[3].label, "Work");
    EXPECT_EQ(entries[5].label, "Add Provider");
    EXPECT_EQ(entries[5].kind, EngineEntry::Kind::createProvider);

    // Neither the rule nor an empty choice changes anything.
    runTask(state->onTranscriptionModeChanged("_separator"));
    runTask(state->onTranscriptionModeChanged(""));
    EXPECT_EQ(state->selectedTranscriptionMode(), "cloud");
    EXPECT_EQ(state->engineInfoText(), "Cloud mode requires internet connection. Local mode available for offline use.");
    EXPECT_TRUE(state->showsOutputRows());
}

TEST_F(EditModePageStateTest, SwitchingEnginesClearsTheOtherEnginesModel)
{
    putModelFile("standard");
    addProvider("p1", "Work", "m1");
    const auto state = open();

    // In local mode, the output rows are hidden.
    runTask(state->onTranscriptionModeChanged("local"));
    EXPECT_EQ(state->engineInfoText(),
              "Local mode uses offline AI model. Output language and custom prompts are not available.");
    EXPECT_FALSE(state->showsOutputRows());
    EXPECT_EQ(state->localModelHint(), "Select a model to enable local transcription.");
    runTask(state->onLocalModelChosen("standard"));
    EXPECT_EQ(state->selectedLocalModel(), "standard");
    EXPECT_EQ(state->localModelHint(), "This model supports multiple languages.");

    // Leaving local mode clears the model, and returning to it does not bring the model back.
    runTask(state->onTranscriptionModeChanged("cloud"));
    EXPECT_EQ(state->selectedLocalModel(), std::nullopt);
    runTask(state->onTranscriptionModeChanged("local"));
    EXPECT_EQ(state->selectedLocalModel(), std::nullopt);
    // A file already on disk is chosen without a question.
    runTask(state->onLocalModelChosen("standard"));
    EXPECT_EQ(state->selectedLocalModel(), "standard");
    EXPECT_TRUE(ui.questions.isEmpty());

    runTask(state->onTranscriptionModeChanged("provider:p1"));
    EXPECT_EQ(state->selectedLocalModel(), std::nullopt);
    EXPECT_EQ(state->engineInfoText(), "Custom mode uses your configured provider for transcription");
    ASSERT_EQ(state->selectedProviderModels().size(), 1);
    // Choosing the same provider again clears the model chosen before.
    state->onProviderModelChosen("m1");
    // Choosing the same provider again clears its model.
    runTask(state->onTranscriptionModeChanged("provider:p1"));
    EXPECT_EQ(state->selectedProviderModelId(), std::nullopt);

    state->setName("Work");
    runTask(state->saveMode());
    // A provider engine with no model is refused with a model error, and nothing is stored.
    EXPECT_EQ(state->modelError(), "Please select a model");
    EXPECT_EQ(ui.leaves, 0);
    state->onProviderModelChosen("m1");
    runTask(state->saveMode());
    const Mode saved = storedModes().last();
    EXPECT_EQ(saved.transcriptionMode, "custom");
    EXPECT_EQ(saved.providerModelId, "m1");
    EXPECT_EQ(saved.localModel, std::nullopt);
}

TEST_F(EditModePageStateTest, AnEnglishOnlyModelNarrowsTheInputLanguages)
{
    putModelFile("standard-en");
    struct Case
    {
        QString input;
        QString after;
    };
    // Each case uses a fresh editor. A specific non-English input language becomes "en", while
    // "auto" and "en" stay as they are.
    for (const Case &each : {Case{"de", "en"}, Case{"auto", "auto"}, Case{"en", "en"}}) {
        const auto state = open();
        state->onInputLanguageChosen(each.input);
        runTask(state->onTranscriptionModeChanged("local"));
        runTask(state->onLocalModelChosen("standard-en"));
        EXPECT_EQ(state->selectedInputLanguage(), each.after) << each.input.toStdString();
        EXPECT_EQ(state->localModelHint(), "This model only supports English language.");
        QStringList codes;
        for (const languages::LanguageEntry &entry : state->inputLanguageEntries())
            codes << entry.code;
        EXPECT_EQ(codes, (QStringList{"auto", "en"}));
    }
}

TEST_F(EditModePageStateTest, AModelIsDownloadedAfterAYesAndChosenOnlyWhenComplete)
{
    const auto state = open();
    runTask(state->onTranscriptionModeChanged("local"));

    // A declined download leaves nothing chosen, as does an accepted download that does not
    // complete.
    ui.acceptDownload = false;
    runTask(state->onLocalModelChosen("pro"));
    EXPECT_EQ(ui.questions, QStringList{"download pro"});
    EXPECT_EQ(state->selectedLocalModel(), std::nullopt);

    ui.acceptDownload = true;
    ui.completeDownload = false;
    runTask(state->onLocalModelChosen("pro"));
    // Once the download has ended, even unfinished, the state no longer reports a running
    // download.
    EXPECT_FALSE(state->isDownloading());
    EXPECT_EQ(state->selectedLocalModel(), std::nullopt);

    ui.completeDownload = true;
    runTask(state->onLocalModelChosen("pro"));
    EXPECT_EQ(state->selectedLocalModel(), "pro");
    EXPECT_TRUE(state->isModelDownloaded("pro"));

    // An unknown key asks nothing.
    ui.questions.clear();
    runTask(state->onLocalModelChosen("huge"));
    EXPECT_TRUE(ui.questions.isEmpty());
}

// The default input language is "auto", which this provider type does not accept.
TEST_F(EditModePageStateTest, ADeepgramProviderNeedsASpecificLanguage)
{
    addProvider("dg", "Deepgram", "nova", ProviderType::deepgram);
    const auto state = open();
    state->setName("Meetings");
    runTask(state->onTranscriptionModeChanged("provider:dg"));
    state->onProviderModelChosen("nova");
    const int before = int(storedModes().size());

    // The save is refused with one warning notice and nothing stored.
    runTask(state->saveMode());
    ASSERT_EQ(ui.notices.size(), 1);
    EXPECT_EQ(ui.notices[0].first, "Please select a specific language. Auto-detect is not supported for this provider.");
    EXPECT_EQ(ui.notices[0].second, EditModePageUi::Notice::warning);
    EXPECT_EQ(storedModes().size(), before);

    state->onInputLanguageChosen("en");
    runTask(state->saveMode());
    EXPECT_EQ(ui.leaves, 1);
    EXPECT_EQ(storedModes().last().transcriptionMode, "custom");
}

TEST_F(EditModePageStateTest, AddingAProviderChoosesItOrRestoresTheEarlierChoice)
{
    const auto state = open();
    runTask(state->onTranscriptionModeChanged("local"));

    // An editor closed without a new provider restores the engine chosen before, here local.
    runTask(state->onTranscriptionModeChanged("_create_provider"));
    EXPECT_EQ(ui.questions, QStringList{"provider editor"});
    EXPECT_EQ(state->selectedTranscriptionMode(), "local");

    ui.newProvider = "fresh";
    // A new provider is selected at once, with no model yet, and joins the engine list.
    runTask(state->onTranscriptionModeChanged("_create_provider"));
    EXPECT_EQ(state->selectedTranscriptionMode(), "provider:fresh");
    EXPECT_EQ(state->selectedProviderModelId(), std::nullopt);
    EXPECT_TRUE(values(state->engineEntries()).contains("provider:fresh"));
    ASSERT_EQ(state->selectedProviderModels().size(), 1);
}

TEST_F(EditModePageStateTest, DeletingTheChosenModelClearsTheChoice)
{
    putModelFile("standard");
    const auto state = open();
    state->setName("Offline");
    runTask(state->onTranscriptionModeChanged("local"));
    runTask(state->onLocalModelChosen("standard"));

    // A declined deletion keeps both the file and the choice.
    ui.acceptDelete = false;
    runTask(state->deleteModel("standard"));
    EXPECT_TRUE(QFile::exists(modelPath("standard")));
    EXPECT_EQ(state->selectedLocalModel(), "standard");

    ui.acceptDelete = true;
    // After the deletion, the choice is cleared, a success notice is shown, and the model no
    // longer counts as downloaded.
    runTask(state->deleteModel("standard"));
    EXPECT_FALSE(QFile::exists(modelPath("standard")));
    EXPECT_EQ(state->selectedLocalModel(), std::nullopt);
    EXPECT_FALSE(state->isModelDownloaded("standard"));
    ASSERT_EQ(ui.notices.size(), 1);
    EXPECT_EQ(ui.notices[0].first, "Model deleted successfully");

    // With the model gone, the mode cannot be saved until another model is chosen.
    const int before = int(storedModes().size());
    runTask(state->saveMode());
    EXPECT_EQ(state->modelError(), "Please select a model");
    EXPECT_EQ(storedModes().size(), before);
}

TEST_F(EditModePageStateTest, AFailedDeletionSaysWhyAndKeepsTheChoice)
{
    putModelFile("pro");
    const auto state = open();
    runTask(state->onTranscriptionModeChanged("local"));
    runTask(state->onLocalModelChosen("pro"));
    // A folder in the file's place cannot be removed as a file.
    QFile::remove(modelPath("pro"));
    QDir().mkpath(modelPath("pro") + "/inside");

    // The failure is reported as a notice of kind failure, and the choice stays.
    runTask(state->deleteModel("pro"));
    ASSERT_EQ(ui.notices.size(), 1);
    EXPECT_TRUE(ui.notices[0].first.startsWith("Failed to delete model: ")) << ui.notices[0].first.toStdString();
    EXPECT_EQ(ui.notices[0].second, EditModePageUi::Notice::failure);
    EXPECT_EQ(state->selectedLocalModel(), "pro");
}

TEST_F(EditModePageStateTest, AnEditedModeKeepsItsIdAndFindsItsProvider)
{
    addProvider("p1", "Work", "m1");
    Mode custom = stored("custom");
    custom.providerModelId = "m1";
    // Storing the list makes this mode the only stored one.
    runTask(ModeStorage::reorderModes({custom}));
    const auto state = open(custom);
    EXPECT_EQ(state->title(), "Edit Mode");
    EXPECT_EQ(state->saveButtonText(), "Save Changes");
    // The stored provider model m1 leads back to provider p1, so the engine shows as that
    // provider.
    EXPECT_EQ(state->selectedTranscriptionMode(), "provider:p1");
    EXPECT_EQ(state->engineError(), std::nullopt);
    EXPECT_EQ(state->name(), "Stored");
    EXPECT_EQ(state->instructions(), "Be brief");

    state->setName("Renamed");
    runTask(state->saveMode());
    const QList<Mode> modes = storedModes();
    ASSERT_EQ(modes.size(), 1);
    // An edit keeps the id instead of taking a new one from the clock.
    EXPECT_EQ(modes[0].id, "42");
    EXPECT_EQ(modes[0].name, "Renamed");
    EXPECT_EQ(modes[0].transcriptionMode, "custom");
    EXPECT_EQ(modes[0].providerModelId, "m1");
    EXPECT_EQ(modes[0].prompt, "Be brief");
}

TEST_F(EditModePageStateTest, NothingIsSavedBeforeTheProvidersAreRead)
{
    addProvider("p1", "Work", "m1");
    Mode custom = stored("custom");
    custom.providerModelId = "m1";
    runTask(ModeStorage::reorderModes({custom}));
    // Built directly, so neither loader has run.
    EditModePageState state(custom, manager, ui, clock);
    // Until the providers are read, saving does nothing: no leave, and the stored name stays.
    EXPECT_FALSE(state.canSave());
    state.setName("Renamed");
    runTask(state.saveMode());
    EXPECT_EQ(ui.leaves, 0);
    EXPECT_EQ(storedModes()[0].name, "Stored");

    runTask(state.loadProvidersWithModels());
    EXPECT_TRUE(state.canSave());
    runTask(state.saveMode());
    EXPECT_EQ(storedModes()[0].name, "Renamed");
    EXPECT_EQ(storedModes()[0].providerModelId, "m1");
}

TEST_F(EditModePageStateTest, AModeWhoseProviderIsGoneSaysSoAndIsNotSavedUnchanged)
{
    Mode orphan = stored("custom");
    orphan.providerModelId = "deleted-model";
    runTask(ModeStorage::reorderModes({orphan}));
    // The mode's provider model exists nowhere, so the provider counts as missing.
    const auto state = open(orphan);
    EXPECT_TRUE(state->isProviderMissing());
    EXPECT_EQ(state->engineError(),
              "The provider or model of this mode no longer exists. Please choose another provider.");
    // With no provider to name, the engine shows its raw stored value.
    EXPECT_EQ(state->engineFallbackLabel(), "custom");

    // A mode whose provider is missing cannot be saved unchanged.
    runTask(state->saveMode());
    EXPECT_EQ(ui.leaves, 0);
    EXPECT_EQ(storedModes()[0].providerModelId, "deleted-model");

    // Choosing another engine clears the error, and the save then drops the dead provider model.
    runTask(state->onTranscriptionModeChanged("cloud"));
    EXPECT_EQ(state->engineError(), std::nullopt);
    runTask(state->saveMode());
    EXPECT_EQ(ui.leaves, 1);
    EXPECT_EQ(storedModes()[0].transcriptionMode, "cloud");
    EXPECT_EQ(storedModes()[0].providerModelId, std::nullopt);
}

TEST_F(EditModePageStateTest, ALocalModeOnAnotherProcessorKeepsItsEngine)
{
    putModelFile("standard");
    Mode local = stored("local");
    local.localModel = "standard";
    runTask(ModeStorage::reorderModes({local}));
    // On i386, local is not offered as a choice, yet the stored local mode keeps its engine and
    // model through a save.
    const auto state = open(local, "i386");
    EXPECT_FALSE(values(state->engineEntries()).contains("local"));
    EXPECT_EQ(state->engineFallbackLabel(), "Local Models");
    EXPECT_TRUE(state->isLocalMode());
    runTask(state->saveMode());
    EXPECT_EQ(storedModes()[0].transcriptionMode, "local");
    EXPECT_EQ(storedModes()[0].localModel, "standard");
}

TEST_F(EditModePageStateTest, AnEditorClosedMidwayStoresNothing)
{
    const QList<Mode> before = storedModes();
    Completer providerEditor;
    ui.holdProviderEditor = &providerEditor;
    ui.newProvider = "late";
    auto state = open();
    state->setName("Half done");
    // The provider editor is held open while the state is destroyed.
    platform::startDetached(state->onTranscriptionModeChanged("_create_provider"), "test");
    state.reset();
    // The editor finishes only after the state is gone; settle runs what remains, and nothing may
    // be stored.
    providerEditor.complete();
    testsupport::settle();
    EXPECT_EQ(storedModes(), before);

    Completer download;
    ui.holdDownload = &download;
    state = open();
    state->setName("Half done");
    runTask(state->onTranscriptionModeChanged("local"));
    // The same holds for a download pending when the editor is closed.
    platform::startDetached(state->onLocalModelChosen("pro"), "test");
    state.reset();
    download.complete();
    testsupport::settle();
    EXPECT_EQ(storedModes(), before);
}

}
