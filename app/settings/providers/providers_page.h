#pragma once

#include "app/settings/providers/providers_page_state.h"
#include "app/settings/settings_page_context.h"
#include "app/transcription/providers/provider_storage.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
namespace platform {
class Clock;
}

// The "Providers" page: the cloud service, the on-device models and the user's
// own providers with their models.
class ProvidersPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProvidersPage(const SettingsPageContext &context, QWidget *parent = nullptr);

    ProvidersPageState &state() const { return *m_state; }
    // Tests and screens use a clock of their own for the editors and the dialog.
    void setClock(platform::Clock &clock) { m_clock = &clock; }

    void navigateToEditProvider(std::optional<Provider> provider = std::nullopt);
    void navigateToAddModel(Provider provider);
    void navigateToEditModel(Provider provider, ProviderModel model);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    QWidget *header();
    QWidget *cloudCard();
    QWidget *localCard();
    QWidget *providerCard(const ProviderWithModels &item);
    QWidget *modelRow(const Provider &provider, const ProviderModel &model, bool deletable);
    void downloadLocalModel(const QString &modelKey);
    void deleteLocalModel(const QString &modelKey);
    // The in-use refusal and the question of a deletion.
    ProvidersPageState::Dialogs deletionDialogs(QString refusedTitle, QString refusedText, QString confirmTitle,
                                                QString confirmText);
    void deleteProvider(const Provider &provider);
    void deleteModel(const ProviderModel &model);
    // Shows `page` above the settings and reloads once it has closed.
    QCoro::Task<> pushAndReload(QWidget *page);

    SettingsNavigator *m_navigator;
    platform::Clock *m_clock;
    ProvidersPageState *m_state;
    QVBoxLayout *m_layout;
    QWidget *m_header = nullptr;
    QWidget *m_spinner;
    // Kept through every rebuild: only its content is swapped, so the reader's
    // place in the list stays.
    QScrollArea *m_scroll;
    int m_scrollValue = 0;
    bool m_loaded = false;
};
