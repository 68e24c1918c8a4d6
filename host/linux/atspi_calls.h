#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <optional>

// The calls a client of the desktop's accessibility bus (AT-SPI) makes: where
// the bus is, and the children and states of an object in an application's tree.
namespace host::atspi {

// One object in an application's tree: the application's connection on the bus
// and the object's path there.
struct Node
{
    QString service;
    QString path;
};

// AT-SPI state bits (at-spi2-core's atspi-constants.h).
inline constexpr int stateActive = 1;
inline constexpr int stateChecked = 4;
inline constexpr int stateEditable = 7;
inline constexpr int stateFocused = 12;
inline constexpr int stateVisible = 30;

inline bool has(quint64 states, int bit)
{
    return states & (quint64(1) << bit);
}

// The bus's address from the session bus; asking for it starts the bus.
std::optional<QString> busAddress(int timeoutMs);
std::optional<QList<Node>> children(QDBusConnection &bus, const Node &node, int timeoutMs);
std::optional<quint64> states(QDBusConnection &bus, const Node &node, int timeoutMs);

}
