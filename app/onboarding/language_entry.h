#pragma once

#include <QFrame>
#include <functional>

// One language in the onboarding's list: a tap, Space or Enter chooses it; the
// arrow keys walk to the entry above or below. Screen readers see a list item
// that is selected when it is the interface language.
class LanguageEntry : public QFrame
{
    Q_OBJECT

public:
    LanguageEntry(const QString &name, bool selected, std::function<void()> onTap, QWidget *parent);

    bool isSelected() const { return m_selected; }
    void choose() { m_onTap(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// The frame around the entries: a list to screen readers, with a name.
class LanguageList : public QWidget
{
    Q_OBJECT

public:
    explicit LanguageList(const QString &name, QWidget *parent = nullptr);
};
