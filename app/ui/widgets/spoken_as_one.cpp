/*
 * Makes a widget read as one piece of text. A factory, installed once on first construction, gives
 * widgets of class SpokenAsOne a static-text accessible with no children, named by the spoken
 * text.
 */
#include "app/ui/widgets/spoken_as_one.h"

#include <QAccessibleWidget>

namespace {

class SpokenAsOneAccessible : public QAccessibleWidget
{
public:
    explicit SpokenAsOneAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *spokenAsOneInterface(const QString &className, QObject *object)
{
    // Any other class gets null, which leaves it to Qt's other factories and defaults.
    if (className == QLatin1String("SpokenAsOne") && object && object->isWidgetType())
        return new SpokenAsOneAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

}

SpokenAsOne::SpokenAsOne(const QString &spoken, QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(spokenAsOneInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(spoken);
}
