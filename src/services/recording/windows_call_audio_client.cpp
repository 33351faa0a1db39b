/*
 * Drives the host's audio capture over a CallAudioChannel and feeds the PCM blocks it emits into a
 * PcmStream. Control calls go out through one helper that turns a missing answer into an
 * exception, while blocks come back through a Qt signal connection. Each start first runs a full
 * stop, so at most one stream and one subscription belong to the client at a time.
 */
#include "services/recording/windows_call_audio_client.h"

#include "core/owner_gone.h"
#include "platform/call_audio_channel.h"
#include "utils/with_timeout.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCallAudio, "halvora.audio.host")

WindowsCallAudioClient::WindowsCallAudioClient(CallAudioChannel &channel, core::Scheduler &scheduler)
    : _channel(channel), _scheduler(scheduler)
{}

WindowsCallAudioClient::~WindowsCallAudioClient()
{
    cancelSubscription();
}

core::Task<> WindowsCallAudioClient::start(bool captureSystemAudio)
{
    // The guard is taken before the first suspension, because the client may be destroyed while
    // the coroutine waits and no member may be touched after that.
    const auto alive = _alive.guard();
    co_await stop();
    core::ensureAlive(alive);

    // The connection holds its own share of the stream, so delivering a block never goes through
    // this object.
    auto controller = PcmStream::create();
    _controller = controller;
    // Each block is copied out of the host's event into a byte array that the
    // application owns from here on.
    _subscription = QObject::connect(&_channel, &CallAudioChannel::pcm, &_channel,
                                     [controller](const QByteArray &block) { controller->add(block); });
    // Listening begins before the host is asked to start, so the first blocks already find a
    // receiver.
    _channel.listen();
    _listening = true;

    QVariantMap arguments;
    arguments.insert(QStringLiteral("captureSystemAudio"), captureSystemAudio);
    co_await invokeExpectingTrue(QStringLiteral("start"), arguments);
}

core::Task<> WindowsCallAudioClient::stop()
{
    const auto alive = _alive.guard();
    try {
        // A host that fails or does not answer in time is only logged; the local clean-up below
        // still has to run.
        co_await utils::withTimeout(_scheduler, invokeExpectingTrue(QStringLiteral("stop"), QVariantMap()),
                                    kStopTimeoutMs, "WindowsCallAudioClient stop");
    } catch (...) {
        qCDebug(lcCallAudio).noquote() << QStringLiteral("WindowsCallAudioClient stop: ") +
                core::errorText(std::current_exception());
    }
    // This check stands outside the try so that core::OwnerGone ends the coroutine instead of
    // being logged as a failed stop.
    core::ensureAlive(alive);
    cancelSubscription();
    // The member is emptied before the stream closes, so pcm() already throws for anyone who
    // reacts to the closing.
    if (auto controller = std::exchange(_controller, nullptr))
        controller->close();
}

core::Task<> WindowsCallAudioClient::pause()
{
    co_await invokeExpectingTrue(QStringLiteral("pause"), QVariantMap());
}

core::Task<> WindowsCallAudioClient::resume()
{
    co_await invokeExpectingTrue(QStringLiteral("resume"), QVariantMap());
}

core::Task<> WindowsCallAudioClient::setSystemAudioEnabled(bool enabled)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("enabled"), enabled);
    co_await invokeExpectingTrue(QStringLiteral("setSystemAudioEnabled"), arguments);
}

std::shared_ptr<PcmStream> WindowsCallAudioClient::pcm() const
{
    if (!_controller)
        throw std::logic_error("WindowsCallAudioClient no iniciado");
    return _controller;
}

// Both parameters are taken by value: the coroutine frame keeps them while it is suspended, even
// when the caller passed temporaries.
core::Task<> WindowsCallAudioClient::invokeExpectingTrue(QString method, QVariantMap arguments)
{
    const std::optional<bool> answer = co_await _channel.invoke(method, arguments);
    if (!answer)
        throw CallAudioChannelError(("Método no implementado en el canal de audio: " + method).toStdString());
}

void WindowsCallAudioClient::cancelSubscription()
{
    if (_subscription)
        QObject::disconnect(_subscription);
    _subscription = {};
    // The flag pairs each listen() with one cancel(), so the destructor can run this again after a
    // stop without effect.
    if (_listening) {
        _listening = false;
        _channel.cancel();
    }
}
