#pragma once

#include "platform/call_audio_channel.h"

#include <QList>
#include <QSet>
#include <QStringList>

class FakeScheduler;

// The host's capture channel as a script: it answers control calls (true, an
// error, "not implemented" or late on virtual time), remembers them, and emits
// PCM blocks the test feeds while a listener is attached.
class FakeCallAudioChannel final : public CallAudioChannel
{
    Q_OBJECT

public:
    explicit FakeCallAudioChannel(FakeScheduler *scheduler = nullptr);

    core::Task<std::optional<bool>> invoke(QString method, QVariantMap arguments) override;
    void listen() override { _listening = true; }
    void cancel() override { _listening = false; }

    // Emits one block to the application when it listens and the host is
    // capturing and not paused; otherwise the block is dropped.
    bool sendBlock(const QByteArray &block);

    struct Call {
        QString method;
        QVariantMap arguments;
    };
    QList<Call> calls;
    QStringList methods() const;

    // Scripted answers.
    QSet<QString> unknownMethods; // answered "not implemented"
    QMap<QString, int> failNext; // method -> how many calls throw
    QMap<QString, qint64> answerDelayMs; // method -> virtual delay before answering

    bool listening() const { return _listening; }
    bool capturing() const { return _capturing; }
    bool paused() const { return _paused; }
    bool systemAudio() const { return _systemAudio; }
    int dropped = 0;

private:
    FakeScheduler *_scheduler;
    bool _listening = false;
    bool _capturing = false;
    bool _paused = false;
    bool _systemAudio = true;
};
