#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

class QFile;

namespace platform {

// A request body read once, front to back, from bytes and files in turn.
// Being sequential, QtNetwork cannot rewind it, so it never sends the request
// a second time by itself when the server drops the connection: it reports a
// re-send failure instead, and the caller's own retry rules decide.
class UploadStream final : public QIODevice
{
public:
    UploadStream();
    ~UploadStream() override;

    void appendBytes(QByteArray bytes);
    // Throws when the file cannot be opened.
    void appendFile(const QString &path);
    // The whole length, for the Content-Length header.
    qint64 totalSize() const { return m_total; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    struct Segment
    {
        QByteArray bytes;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };

    std::vector<Segment> m_segments;
    std::size_t m_current = 0;
    qint64 m_offset = 0;  // within the current segment
    qint64 m_total = 0;
    qint64 m_read = 0;
};

}
