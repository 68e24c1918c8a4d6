#include "platform/window_fit.h"

#include <algorithm>

namespace platform {

QRect fitIntoArea(QRect client, QMargins frame, QRect area)
{
    const int width = std::max(1, std::min(client.width(), area.width() - frame.left() - frame.right()));
    const int height = std::max(1, std::min(client.height(), area.height() - frame.top() - frame.bottom()));
    const int frameWidth = width + frame.left() + frame.right();
    const int frameHeight = height + frame.top() + frame.bottom();
    // The right and bottom edges first, so that the top-left (title bar, close
    // button) wins when even the cut frame is too big.
    int x = std::max(area.left(), std::min(client.x() - frame.left(), area.left() + area.width() - frameWidth));
    int y = std::max(area.top(), std::min(client.y() - frame.top(), area.top() + area.height() - frameHeight));
    return {x + frame.left(), y + frame.top(), width, height};
}

}
