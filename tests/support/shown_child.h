#pragma once

#include <QWidget>

namespace testsupport {

// The child of that name that is shown within `parent`: screens that rebuild
// hide their old content until it is deleted.
template<typename T>
T *shownChild(const QWidget *parent, const QString &name)
{
    for (T *child : parent->findChildren<T *>(name)) {
        if (child->isVisibleTo(parent))
            return child;
    }
    return nullptr;
}

}
