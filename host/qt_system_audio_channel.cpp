/*
 * Adapts the core capture channel to Qt: control calls go in as a coroutine and captured blocks
 * come out as a signal. The constructor collects the backend, launcher, clock and poster, then
 * builds the core channel from them. invoke() converts the arguments, asks the core and turns its
 * answer into true, an empty optional or an exception. Once listen() has registered its callback,
 * blocks travel through the poster, and so through this object's event queue.
 */
#include "host/qt_system_audio_channel.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QMetaObject>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcSystemAudio, "halvora.host.audio")

QtSystemAudioChannel::QtSystemAudioChannel(hostcore::SystemAudioChannel::BackendFactory backend,
                                           std::shared_ptr<hostcore::CaptureThreadLauncher> launcher,
                                           hostcore::SystemAudioChannel::ClockFactory clock, QObject *parent)
    : CallAudioChannel(parent)
{
    hostcore::SystemAudioChannel::Dependencies deps;
    deps.backend = std::move(backend);
    // A null launcher or an empty clock factory selects the default here; each can be replaced
    // without the other.
    deps.launcher = launcher ? std::move(launcher) : std::make_shared<hostcore::DetachedThreadLauncher>();
    deps.clock = clock ? std::move(clock) : [] { return std::make_unique<hostcore::SteadyPaceClock>(); };
    // Queued calls to one receiver keep their order. The channel stops
    // posting before this object goes, and Qt drops what is still queued.
    deps.poster = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    _channel = std::make_unique<hostcore::SystemAudioChannel>(std::move(deps));
}

QtSystemAudioChannel::~QtSystemAudioChannel() = default;

hostcore::MethodArguments QtSystemAudioChannel::methodArguments(const QVariantMap &arguments)
{
    std::map<std::string, std::optional<bool>> values;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
        std::optional<bool> value;
        // Tested by type, not by convertibility: toBool() would also turn the integer 1 into true.
        // Such a value keeps its key, with an empty optional beside it.
        if (it.value().metaType().id() == QMetaType::Bool)
            value = it.value().toBool();
        values.emplace(it.key().toStdString(), value);
    }
    return values;
}

// Both parameters are taken by value, so the coroutine frame owns them and they outlive the
// caller's expressions.
core::Task<std::optional<bool>> QtSystemAudioChannel::invoke(QString method, QVariantMap arguments)
{
    const hostcore::MethodAnswer answer = _channel->handleMethodCall(method.toStdString(), methodArguments(arguments));
    switch (answer.kind) {
    case hostcore::MethodAnswer::Kind::success:
        qCDebug(lcSystemAudio).noquote() << method;
        co_return true;
    case hostcore::MethodAnswer::Kind::notImplemented:
        co_return std::nullopt;
    case hostcore::MethodAnswer::Kind::error:
        break;
    }
    qCWarning(lcSystemAudio).noquote() << method << "failed:" << QString::fromStdString(answer.message);
    throw std::runtime_error(answer.message);
}

void QtSystemAudioChannel::listen()
{
    _channel->listen([this](const hostcore::PcmBlock &block) {
        // The QByteArray copies the bytes, so a receiver may keep them after the borrowed block is
        // gone.
        emit pcm(QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size())));
    });
}

void QtSystemAudioChannel::cancel()
{
    _channel->cancel();
}
