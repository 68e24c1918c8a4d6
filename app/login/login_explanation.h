#pragma once

#include <QWidget>

// Three centred grey lines on why signing in is needed; the compact form is
// smaller, for the first-run sign-in step.
class LoginExplanation : public QWidget
{
    Q_OBJECT

public:
    explicit LoginExplanation(bool compact, QWidget *parent = nullptr);

    bool compact() const { return m_compact; }

private:
    bool m_compact;
};
