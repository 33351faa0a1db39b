/*
 * Passes size, seeks and reads through to a source device it owns; bytes in memory are first
 * wrapped in a buffer, so both constructors share one path.
 */
#include "platform/one_shot_upload_device.h"

#include <QBuffer>

namespace platform {

namespace {

std::unique_ptr<QIODevice> bufferOf(const QByteArray &data)
{
    auto buffer = std::make_unique<QBuffer>();
    // Set before opening, since QBuffer ignores setData while it is open.
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

OneShotUploadDevice::OneShotUploadDevice(const QByteArray &data, QObject *parent)
    : OneShotUploadDevice(bufferOf(data), parent)
{
}

OneShotUploadDevice::OneShotUploadDevice(std::unique_ptr<QIODevice> source, QObject *parent)
    : QIODevice(parent), _source(std::move(source))
{
    // Unbuffered: every read goes to the source, so the position Qt sees is
    // the source's own.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

OneShotUploadDevice::~OneShotUploadDevice() = default;

qint64 OneShotUploadDevice::size() const
{
    return _source->size();
}

bool OneShotUploadDevice::seek(qint64 position)
{
    // Moves QIODevice's own position first; if that is refused, the source stays where it was.
    return QIODevice::seek(position) && _source->seek(position);
}

qint64 OneShotUploadDevice::readData(char *data, qint64 maxSize)
{
    return _source->read(data, maxSize);
}

} // namespace platform
