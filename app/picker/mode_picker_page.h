#pragma once

#include "app/picker/mode_picker_page_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TranslationKeys;
class TranslationProvider;
class ModePickerRows;
class ModePickerCountdownBar;

// The mode picker's screen: a header, the list of modes and a footer with the
// keys and the countdown bar. It draws its state and forwards keys and clicks.
class ModePickerPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 40;

    explicit ModePickerPage(ModePickerPageState *state, QWidget *parent = nullptr);

    ModePickerPageState &state() { return *m_state; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const TranslationKeys &texts() const;
    void watchLanguage();
    void buildTexts();
    void scrollToSelected();
    void takeKeyboardFocus();

    QPointer<ModePickerPageState> m_state;
    QPointer<TranslationProvider> m_provider;
    QLabel *m_title;
    QScrollArea *m_scroll;
    ModePickerRows *m_rows;
    QWidget *m_footerTexts;
    QString m_footerHotkey;
    QVBoxLayout *m_footerLayout;
    ModePickerCountdownBar *m_bar;
};
