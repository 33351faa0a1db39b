#include "platform/audio_module/qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>

Q_LOGGING_CATEGORY(lcRecorder, "halvora.audio.recorder")

// Qt writes the recorded bytes here (push mode).
class QtAudioRecorder::Sink final : public QIODevice
{
public:
    explicit Sink(QtAudioRecorder *owner) : _owner(owner) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        _owner->deliver(data, length);
        return length;
    }

private:
    QtAudioRecorder *_owner;
};

namespace {
std::optional<PcmConverter::SampleFormat> converterFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return PcmConverter::SampleFormat::UInt8;
    case QAudioFormat::Int16:
        return PcmConverter::SampleFormat::Int16;
    case QAudioFormat::Int32:
        return PcmConverter::SampleFormat::Int32;
    case QAudioFormat::Float:
        return PcmConverter::SampleFormat::Float;
    default:
        return std::nullopt;
    }
}

RecorderState stateOf(QAudio::State state)
{
    switch (state) {
    case QAudio::ActiveState:
        return RecorderState::record;
    case QAudio::SuspendedState:
        return RecorderState::pause;
    default:
        return RecorderState::stop;
    }
}
} // namespace

QtAudioRecorder::QtAudioRecorder(QObject *parent) : QObject(parent) {}

QtAudioRecorder::~QtAudioRecorder()
{
    teardown();
}

bool QtAudioRecorder::hasPermission() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

core::Task<std::shared_ptr<PcmStream>> QtAudioRecorder::startStream(RecordConfig config)
{
    teardown();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw RecorderError("No hay un micrófono disponible.");

    QAudioFormat wanted;
    wanted.setSampleFormat(QAudioFormat::Int16);
    wanted.setSampleRate(config.sampleRate);
    wanted.setChannelCount(config.channels);
    QAudioFormat format = wanted;
    if (!device.isFormatSupported(wanted)) {
        // Shared-mode devices often run at 44.1 or 48 kHz only.
        format = device.preferredFormat();
        if (!converterFormat(format.sampleFormat()))
            throw RecorderError("El micrófono usa un formato de audio que no se puede convertir.");
    }
    _converter = std::make_unique<PcmConverter>(*converterFormat(format.sampleFormat()), format.channelCount(),
                                                format.sampleRate(), config.sampleRate, config.channels);

    _stream = PcmStream::create();
    _sink = std::make_unique<Sink>(this);
    _source = std::make_unique<QAudioSource>(device, format);
    connect(_source.get(), &QAudioSource::stateChanged, this,
            [states = _states](QAudio::State state) { states->add(stateOf(state)); });
    _source->start(_sink.get());
    if (_source->error() != QAudio::NoError) {
        const int error = int(_source->error());
        teardown();
        throw RecorderError("No se pudo abrir el micrófono (error " + std::to_string(error) + ").");
    }
    qCDebug(lcRecorder) << "Recording from" << device.description() << format;
    // A copy: what co_return names is moved from, and the recorder delivers
    // into its own stream.
    std::shared_ptr<PcmStream> stream = _stream;
    co_return stream;
}

core::Task<> QtAudioRecorder::stop()
{
    teardown();
    co_return;
}

core::Task<> QtAudioRecorder::pause()
{
    if (_source)
        _source->suspend();
    co_return;
}

core::Task<> QtAudioRecorder::resume()
{
    if (_source)
        _source->resume();
    co_return;
}

void QtAudioRecorder::deliver(const char *data, qint64 length)
{
    if (!_stream || !_converter || length <= 0)
        return;
    const auto converted = _converter->convert(reinterpret_cast<const std::uint8_t *>(data), std::size_t(length));
    if (!converted.empty())
        _stream->add(QByteArray(reinterpret_cast<const char *>(converted.data()), qsizetype(converted.size())));
}

void QtAudioRecorder::teardown()
{
    if (_source) {
        _source->disconnect(this);
        _source->stop();
        _source.reset();
    }
    _sink.reset();
    _converter.reset();
    if (auto stream = std::exchange(_stream, nullptr))
        stream->close();
}

#include "moc_qt_audio_recorder.cpp"
