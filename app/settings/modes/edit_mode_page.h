#pragma once

#include "app/modes/mode.h"
#include "app/settings/modes/edit_mode_page_state.h"

#include <QWidget>
#include <functional>
#include <optional>

class LocalModelField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class SettingsNavigator;

// Makes the provider editor for a new provider; it closes with the provider's
// id, or with nothing when left unsaved.
using ProviderEditorFactory = std::function<QWidget *()>;

// The sub-page on which a mode is created or changed. It takes itself off the
// navigator after a save, on Cancel and on its back arrow.
class EditModePage : public QWidget, private EditModePageUi
{
    Q_OBJECT

public:
    EditModePage(std::optional<Mode> mode, SettingsNavigator *navigator, ProviderEditorFactory providerEditor,
                 QWidget *parent = nullptr);

    EditModePageState &state() const { return *m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Row
    {
        QWidget *label;
        QWidget *field;
        void setVisible(bool visible) const;
    };

    QCoro::Task<bool> confirmDownload(LocalModelInfo model) override;
    QCoro::Task<bool> downloadWithProgress(LocalModelInfo model) override;
    QCoro::Task<bool> confirmDeleteModel(LocalModelInfo model) override;
    QCoro::Task<std::optional<QString>> createProvider() override;
    void showNotice(QString text, Notice kind) override;
    void leave() override;

    void buildForm(QWidget *form);
    void redraw();
    void redrawEngine();
    void redrawModels();
    void redrawLanguages();
    void redrawErrors();

    SettingsNavigator *m_navigator;
    ProviderEditorFactory m_providerEditor;
    EditModePageState *m_state;
    QLabel *m_title;
    QLineEdit *m_name;
    QLabel *m_nameCount;
    QLabel *m_nameError;
    QStackedWidget *m_engineStack;
    QComboBox *m_engine;
    QLabel *m_engineInfo;
    QLabel *m_engineError;
    Row m_localRow{};
    QStackedWidget *m_localStack;
    LocalModelField *m_localModel;
    QLabel *m_localError;
    QLabel *m_localHint;
    Row m_providerRow{};
    QComboBox *m_providerModel;
    QLabel *m_providerError;
    QComboBox *m_input;
    Row m_outputRow{};
    QComboBox *m_output;
    Row m_instructionsRow{};
    QPlainTextEdit *m_instructions;
    QPushButton *m_save;
};
