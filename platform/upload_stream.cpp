/*
 * Serves a request body as one sequential read-only device over byte blocks and opened files, read
 * in the order they were appended. Each append adds a segment and its length to the total.
 * readData walks the segments with a current index and an offset into it, and the total against
 * the bytes read so far decides the end.
 */
#include "platform/upload_stream.h"

#include "platform/exception.h"

#include <QFile>
#include <algorithm>

namespace platform {

UploadStream::UploadStream()
{
    // Opened at once so QIODevice accepts reads; segments may still be appended afterwards.
    open(QIODevice::ReadOnly);
}

UploadStream::~UploadStream() = default;

void UploadStream::appendBytes(QByteArray bytes)
{
    // Empty blocks add no segment, so the total stays equal to the sum of segment sizes.
    if (bytes.isEmpty())
        return;
    Segment segment;
    segment.size = bytes.size();
    segment.bytes = std::move(bytes);
    m_total += segment.size;
    m_segments.push_back(std::move(segment));
}

void UploadStream::appendFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Could not read %1: %2").arg(path, file->errorString()));
    // Skipped because a zero-length file segment would read 0 bytes in readData, which counts as a
    // failure there.
    if (file->size() == 0)
        return;
    Segment segment;
    segment.size = file->size();
    segment.file = std::move(file);
    m_total += segment.size;
    m_segments.push_back(std::move(segment));
}

qint64 UploadStream::bytesAvailable() const
{
    // Unread segment bytes plus whatever QIODevice already holds in its own buffer.
    return m_total - m_read + QIODevice::bytesAvailable();
}

bool UploadStream::atEnd() const
{
    return m_read >= m_total && QIODevice::bytesAvailable() == 0;
}

qint64 UploadStream::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && m_current < m_segments.size()) {
        Segment &segment = m_segments[m_current];
        const qint64 wanted = std::min(maxSize - done, segment.size - m_offset);
        qint64 got = 0;
        if (segment.file) {
            got = segment.file->read(data + done, wanted);
            // A file that shrank since it was measured would leave the body short
            // of its announced length: fail rather than send a broken request.
            if (got <= 0) {
                setErrorString(QStringLiteral("Could not read %1").arg(segment.file->fileName()));
                return -1;
            }
        } else {
            std::copy_n(segment.bytes.constData() + m_offset, wanted, data + done);
            got = wanted;
        }
        done += got;
        m_offset += got;
        m_read += got;
        // A finished segment's file is closed at once, and the next read starts at offset 0 of the
        // following segment.
        if (m_offset == segment.size) {
            segment.file.reset();
            ++m_current;
            m_offset = 0;
        }
    }
    // -1 only once everything has been read; a call with maxSize 0 before the end returns 0.
    if (done == 0 && m_read >= m_total)
        return -1;
    return done;
}

qint64 UploadStream::writeData(const char *, qint64)
{
    return -1;
}

}
