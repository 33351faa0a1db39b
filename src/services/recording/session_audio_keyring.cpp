#include "services/recording/session_audio_keyring.h"

#include "core/owner_gone.h"
#include "platform/secure_store.h"

#include <QLoggingCategory>

#include <sodium.h>

Q_LOGGING_CATEGORY(lcAudioKey, "halvora.audio.key")

namespace {
struct LoadWaiter {
    std::vector<std::coroutine_handle<>> *waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

QString encode(const AudioKey &key)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64());
}

std::optional<AudioKey> decode(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != qsizetype(sizeof(AudioKey)))
        return std::nullopt;
    AudioKey key;
    std::memcpy(key.data(), decoded.decoded.constData(), key.size());
    return key;
}
} // namespace

SessionAudioKeyring::SessionAudioKeyring(std::function<SecureStore *()> secureStore, QString secureStoreKey)
    : _secureStore(std::move(secureStore)), _secureStoreKey(std::move(secureStoreKey))
{}

SessionAudioKeyring::~SessionAudioKeyring()
{
    if (_key)
        sodium_memzero(_key->data(), _key->size());
}

core::Task<AudioKey> SessionAudioKeyring::key()
{
    const auto alive = _alive.guard();
    if (!_key) {
        if (_loading) {
            LoadWaiter waiter{&_waiters};
            co_await waiter;
        } else {
            _loading = true;
            co_await load();
            core::ensureAlive(alive);
            _loading = false;
            auto waiters = std::move(_waiters);
            _waiters.clear();
            for (auto handle : waiters)
                handle.resume();
        }
    }
    const AudioKey key = *_key;
    co_return key;
}

core::Task<bool> SessionAudioKeyring::isForThisRunOnly()
{
    const auto alive = _alive.guard();
    const AudioKey loaded = co_await key();
    Q_UNUSED(loaded);
    core::ensureAlive(alive);
    const bool forThisRun = _forThisRunOnly;
    co_return forThisRun;
}

core::Task<> SessionAudioKeyring::load()
{
    SecureStore *store = nullptr;
    try {
        store = _secureStore ? _secureStore() : nullptr;
    } catch (...) {
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Secure storage unavailable: ") +
                core::errorText(std::current_exception());
    }
    if (!store) {
        qCWarning(lcAudioKey) << "No secure storage: session audio is sealed with a key kept for this run only";
        _key = SealedAudioFile::generateKey();
        _forThisRunOnly = true;
        co_return;
    }

    const auto alive = _alive.guard();
    const QString name = _secureStoreKey;
    std::optional<QString> stored;
    bool readable = true;
    try {
        stored = co_await store->read(name);
    } catch (...) {
        readable = false;
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Secure storage unreadable (") +
                core::errorText(std::current_exception()) +
                QStringLiteral("): session audio is sealed with a key kept for this run only");
    }
    core::ensureAlive(alive);
    if (!readable) {
        // Never replace a key we could not read: older recordings still need it.
        _key = SealedAudioFile::generateKey();
        _forThisRunOnly = true;
        co_return;
    }
    if (stored) {
        if (auto key = decode(*stored)) {
            _key = key;
            co_return;
        }
        qCWarning(lcAudioKey) << "The stored session audio key is malformed; a new one replaces it";
    }

    const AudioKey fresh = SealedAudioFile::generateKey();
    const QString encoded = encode(fresh);
    try {
        co_await store->write(name, encoded);
    } catch (...) {
        _forThisRunOnly = true;
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Could not save the session audio key (") +
                core::errorText(std::current_exception()) + QStringLiteral("): it is kept for this run only");
    }
    _key = fresh;
}
