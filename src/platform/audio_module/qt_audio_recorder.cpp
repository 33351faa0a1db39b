#include "platform/audio_module/qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QThread>

#include <functional>

#if defined(Q_OS_WIN)
#include <objbase.h>
#endif

Q_LOGGING_CATEGORY(lcRecorder, "halvora.audio.recorder")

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

// The microphone's thread. On Windows Qt's audio devices speak COM, which
// each thread enters for itself.
class MicrophoneThread final : public QThread
{
protected:
    void run() override
    {
#if defined(Q_OS_WIN)
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
#endif
        exec();
#if defined(Q_OS_WIN)
        if (SUCCEEDED(com))
            CoUninitialize();
#endif
    }
};
} // namespace

// What the microphone's thread hands back reaches the recorder through this,
// and only while the recorder exists: its destructor clears it before it goes.
struct QtAudioRecorder::Link {
    std::mutex mutex;
    QtAudioRecorder *recorder = nullptr;

    // Runs `function(recorder)` on the recorder's thread, in order.
    template<typename Function>
    void post(Function function)
    {
        std::lock_guard lock(mutex);
        if (QtAudioRecorder *target = recorder)
            QMetaObject::invokeMethod(target, [target, function] { function(target); }, Qt::QueuedConnection);
    }
};

// The microphone on its own thread: the Qt source, the bytes Qt writes in
// push mode, their conversion to the asked format.
class QtAudioRecorder::Capture final : public QObject
{
public:
    Capture(std::shared_ptr<Link> link, std::shared_ptr<std::atomic<int>> wanted)
        : _link(std::move(link)), _wanted(std::move(wanted))
    {}
    ~Capture() override { teardown(); }

    // Runs one request from the recorder. Qt's source may turn this thread's
    // event loop while it stops, and a request that arrives meanwhile waits
    // until the one under way is done, so no source is closed or replaced
    // while Qt is still inside it.
    void serve(std::function<void()> request)
    {
        if (_serving) {
            QMetaObject::invokeMethod(this, [this, request] { serve(request); }, Qt::QueuedConnection);
            return;
        }
        _serving = true;
        request();
        _serving = false;
    }

    void open(int generation, QAudioDevice device, QAudioFormat format, RecordConfig config)
    {
        teardown();
        if (_wanted->load() != generation)
            return; // stopped or started again while this open waited its turn
        _generation = generation;
        _converter = std::make_unique<PcmConverter>(*converterFormat(format.sampleFormat()), format.channelCount(),
                                                    format.sampleRate(), config.sampleRate, config.channels);
        _sink = std::make_unique<Sink>(this);
        _source = std::make_unique<QAudioSource>(device, format);
        QObject::connect(_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            const int generation = _generation;
            const RecorderState reported = stateOf(state);
            _link->post([generation, reported](QtAudioRecorder *recorder) { recorder->onState(generation, reported); });
        });
        // Where Qt may wait until the source runs.
        _source->start(_sink.get());
        QString error;
        if (_source->error() != QAudio::NoError) {
            error = QStringLiteral("No se pudo abrir el micrófono (error %1).").arg(int(_source->error()));
            teardown();
        } else if (_wanted->load() != generation) {
            // Came back after the recording it was for had been given up.
            teardown();
            return;
        } else {
            qCDebug(lcRecorder) << "Recording from" << device.description() << format;
        }
        _link->post([generation, error](QtAudioRecorder *recorder) { recorder->onOpened(generation, error); });
    }

    void suspend()
    {
        if (_source)
            _source->suspend();
    }

    void resume()
    {
        if (_source)
            _source->resume();
    }

    void teardown()
    {
        std::unique_ptr<QAudioSource> source = std::move(_source);
        if (source) {
            source->disconnect(this);
            source->stop();
            source.reset();
        }
        _sink.reset();
        _converter.reset();
    }

private:
    // Qt writes the recorded bytes here (push mode), on this thread.
    class Sink final : public QIODevice
    {
    public:
        explicit Sink(Capture *owner) : _owner(owner) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 length) override
        {
            _owner->deliver(data, length);
            return length;
        }

    private:
        Capture *_owner;
    };

    void deliver(const char *data, qint64 length)
    {
        if (!_converter || length <= 0)
            return;
        const auto converted = _converter->convert(reinterpret_cast<const std::uint8_t *>(data), std::size_t(length));
        if (converted.empty())
            return;
        const int generation = _generation;
        QByteArray pcm(reinterpret_cast<const char *>(converted.data()), qsizetype(converted.size()));
        _link->post([generation, pcm](QtAudioRecorder *recorder) { recorder->onPcm(generation, pcm); });
    }

    std::shared_ptr<Link> _link;
    std::shared_ptr<std::atomic<int>> _wanted;
    int _generation = 0;
    bool _serving = false;
    std::unique_ptr<QAudioSource> _source;
    std::unique_ptr<Sink> _sink;
    std::unique_ptr<PcmConverter> _converter;
};

QtAudioRecorder::QtAudioRecorder(QObject *parent) : QObject(parent), _link(std::make_shared<Link>())
{
    _link->recorder = this;
}

QtAudioRecorder::~QtAudioRecorder()
{
    {
        std::lock_guard lock(_link->mutex);
        _link->recorder = nullptr;
    }
    ++*_wanted;
    for (auto &[generation, opening] : _opening)
        opening.complete(QStringLiteral("El micrófono se cerró."));
    _opening.clear();
    if (auto stream = std::exchange(_stream, nullptr))
        stream->close();
    if (!_thread)
        return;
    // The source is closed on its own thread, which then ends.
    Capture *capture = _capture;
    QMetaObject::invokeMethod(
        capture,
        [capture] {
            capture->serve([capture] {
                capture->teardown();
                QThread::currentThread()->quit();
            });
        },
        Qt::QueuedConnection);
    if (_thread->wait(kThreadEndTimeoutMs)) {
        delete _capture;
        delete _thread;
        return;
    }
    // Still inside Qt's open of a source that does not run: the thread and
    // its capture are let go, and delete themselves if that open ever ends.
    qCWarning(lcRecorder) << "The microphone's thread did not end; it is left behind";
    QThread *thread = _thread;
    QObject::connect(thread, &QThread::finished, thread, [thread, capture] {
        delete capture;
        thread->deleteLater();
    });
}

bool QtAudioRecorder::hasPermission() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

void QtAudioRecorder::ensureThread()
{
    if (_thread)
        return;
    _thread = new MicrophoneThread;
    _thread->setObjectName(QStringLiteral("Microphone"));
    _capture = new Capture(_link, _wanted);
    _capture->moveToThread(_thread);
    _thread->start();
}

void QtAudioRecorder::endCurrent()
{
    _generation = ++*_wanted;
    for (auto &[generation, opening] : _opening)
        opening.complete(QStringLiteral("El micrófono se cerró antes de abrirse."));
    _opening.clear();
    if (auto stream = std::exchange(_stream, nullptr))
        stream->close();
    if (_capture) {
        Capture *capture = _capture;
        QMetaObject::invokeMethod(
            capture, [capture] { capture->serve([capture] { capture->teardown(); }); }, Qt::QueuedConnection);
    }
}

core::Task<std::shared_ptr<PcmStream>> QtAudioRecorder::startStream(RecordConfig config)
{
    endCurrent();
    // Looked up here: the device list belongs to this thread's media objects,
    // and answers at once whatever the source is doing.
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

    ensureThread();
    const int generation = _generation;
    core::Completion<QString> opened;
    _opening.emplace(generation, opened);
    std::shared_ptr<PcmStream> stream = PcmStream::create();
    _stream = stream;
    Capture *capture = _capture;
    QMetaObject::invokeMethod(
        capture,
        [capture, generation, device, format, config] {
            capture->serve([capture, generation, device, format, config] {
                capture->open(generation, device, format, config);
            });
        },
        Qt::QueuedConnection);

    const QString error = co_await opened.result();
    if (!error.isEmpty())
        throw RecorderError(error.toStdString());
    // The recorder may be gone, or stopped or started again, by now: this
    // stream is then already closed.
    co_return stream;
}

void QtAudioRecorder::onOpened(int generation, QString error)
{
    const auto it = _opening.find(generation);
    if (it == _opening.end())
        return;
    core::Completion<QString> opening = it->second;
    _opening.erase(it);
    if (!error.isEmpty() && generation == _generation) {
        if (auto stream = std::exchange(_stream, nullptr))
            stream->close();
    }
    opening.complete(error);
}

void QtAudioRecorder::onPcm(int generation, const QByteArray &pcm)
{
    if (generation == _generation && _stream)
        _stream->add(pcm);
}

void QtAudioRecorder::onState(int generation, RecorderState state)
{
    if (generation == _generation)
        _states->add(state);
}

core::Task<> QtAudioRecorder::stop()
{
    endCurrent();
    co_return;
}

core::Task<> QtAudioRecorder::pause()
{
    if (_capture) {
        Capture *capture = _capture;
        QMetaObject::invokeMethod(
            capture, [capture] { capture->serve([capture] { capture->suspend(); }); }, Qt::QueuedConnection);
    }
    co_return;
}

core::Task<> QtAudioRecorder::resume()
{
    if (_capture) {
        Capture *capture = _capture;
        QMetaObject::invokeMethod(
            capture, [capture] { capture->serve([capture] { capture->resume(); }); }, Qt::QueuedConnection);
    }
    co_return;
}

#include "moc_qt_audio_recorder.cpp"
