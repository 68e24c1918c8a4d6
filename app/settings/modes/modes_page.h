#pragma once

#include "app/modes/mode.h"
#include "app/settings/modes/edit_mode_page.h"
#include "app/settings/settings_page_context.h"

#include <QWidget>
#include <optional>

class ModeCardList;
class ModesPageState;
class QLabel;
class QScrollArea;
class QStackedLayout;

// The "Modes" page: the user's modes as cards in stored order, dragged by
// their handles to reorder, opened in the mode editor, deleted after a
// question, never the last one.
class ModesPage : public QWidget
{
    Q_OBJECT

public:
    ModesPage(const SettingsPageContext &context, ProviderEditorFactory providerEditor, QWidget *parent = nullptr);

    ModesPageState &state() const { return *m_state; }

private:
    void redraw();
    // Pushes the editor (no mode: a new one) and reloads the modes when it closes.
    void openEditor(std::optional<Mode> mode);
    void deleteMode(const QString &id);

    SettingsPageContext m_context;
    ProviderEditorFactory m_providerEditor;
    ModesPageState *m_state;
    QStackedLayout *m_layers;
    QStackedLayout *m_body;
    QLabel *m_noModes;
    ModeCardList *m_cards;
};
