/*
 * Logs each control call, then answers it from the test's script or by moving the capture flags
 * that sendBlock() consults. A block reaches the pcm signal only while a listener is attached and
 * capture is started and not paused.
 */
#include "fakes/fake_call_audio_channel.h"

#include "fakes/fake_scheduler.h"

#include <stdexcept>

FakeCallAudioChannel::FakeCallAudioChannel(FakeScheduler *scheduler) : _scheduler(scheduler) {}

QStringList FakeCallAudioChannel::methods() const
{
    QStringList names;
    for (const Call &call : calls)
        names << call.method;
    return names;
}

core::Task<std::optional<bool>> FakeCallAudioChannel::invoke(QString method, QVariantMap arguments)
{
    // Logged before the delay and the scripted failures, so refused and unknown calls also show up
    // in methods().
    calls.append(Call{method, arguments});
    // Without a scheduler a scripted delay is skipped. With one, the flags change only after the
    // wait.
    if (const qint64 delay = answerDelayMs.value(method, 0); delay > 0 && _scheduler)
        co_await _scheduler->sleep(delay);
    if (unknownMethods.contains(method))
        co_return std::nullopt;
    // Each refusal uses up one count: with 2 set for "start", two starts throw and leave the flags
    // alone, and the third succeeds.
    if (failNext.value(method, 0) > 0) {
        failNext[method] -= 1;
        throw std::runtime_error(("host refused " + method).toStdString());
    }
    // A missing or non-boolean value counts as true, as the host reads it.
    auto flag = [&arguments](const char *key) {
        const QVariant value = arguments.value(QString::fromLatin1(key));
        return value.typeId() == QMetaType::Bool ? value.toBool() : true;
    };
    if (method == QLatin1String("start")) {
        _capturing = true;
        _paused = false;
        _systemAudio = flag("captureSystemAudio");
    } else if (method == QLatin1String("stop")) {
        _capturing = false;
    } else if (method == QLatin1String("pause")) {
        _paused = true;
    } else if (method == QLatin1String("resume")) {
        _paused = false;
    } else if (method == QLatin1String("setSystemAudioEnabled")) {
        _systemAudio = flag("enabled");
    } else {
        co_return std::nullopt;
    }
    co_return true;
}

bool FakeCallAudioChannel::sendBlock(const QByteArray &block)
{
    if (!_listening || !_capturing || _paused) {
        ++dropped;
        return false;
    }
    emit pcm(block);
    return true;
}

#include "moc_fake_call_audio_channel.cpp"
