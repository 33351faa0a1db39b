#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace platform {

// The body of a request that changes data (POST, PUT, PATCH, DELETE), handed
// to Qt for one sending only. When a connection closes after the server has
// read a request and before it answers, Qt sends the request again on its
// own, rewinding its body first — and a server that acted on the first copy
// books, creates or sends twice. This body cannot be rewound, so Qt reports
// the request as failed instead (ContentReSendError) and the person decides
// whether to try again.
class OneShotUploadDevice final : public QIODevice
{
public:
    // Bytes held in memory.
    explicit OneShotUploadDevice(const QByteArray &data, QObject *parent = nullptr);
    // A device already open for reading (a tramo's file), owned from now on.
    explicit OneShotUploadDevice(std::unique_ptr<QIODevice> source, QObject *parent = nullptr);
    ~OneShotUploadDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;
    // Never rewinds: the one place Qt asks is the sending of a second copy.
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> _source;
};

} // namespace platform
