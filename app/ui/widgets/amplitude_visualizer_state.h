#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class LevelStream;

// The scrolling level meter's data: the latest levels, oldest first, fed from
// the recorder's level stream.
class AmplitudeVisualizerState : public QObject
{
    Q_OBJECT

public:
    explicit AmplitudeVisualizerState(int barCount = 90, QObject *parent = nullptr);
    ~AmplitudeVisualizerState() override;

    // Follows `stream` (none: every level falls to 0). The same source again
    // changes nothing; an ended stream leaves the levels as they are.
    void setStream(LevelStream *stream);
    const QList<double> &levels() const { return m_levels; }

    // Light cyan at 0, violet at 1, channel by channel in between.
    static QColor getBarColor(double t);

signals:
    void changed();

private:
    void subscribe();
    void append(double level);

    QList<double> m_levels;
    QPointer<LevelStream> m_stream;
    bool m_hasStream = false;
    QMetaObject::Connection m_subscription;
};
