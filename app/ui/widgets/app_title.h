#pragma once

#include <QWidget>

// The app's title mark: the logo, a gap of 8 and the coloured product name,
// only as wide as its content.
class AppTitle : public QWidget
{
    Q_OBJECT

public:
    explicit AppTitle(QWidget *parent = nullptr);
};
