#pragma once

#include <QWidget>

// An empty page that shows only the name of the screen that will stand in its
// place, for screens whose own build has not arrived yet.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(const QString &screenName, QWidget *parent = nullptr);

    QString screenName() const { return m_screenName; }

protected:
    QWidget *content() const { return m_content; }

private:
    QString m_screenName;
    QWidget *m_content;
};
