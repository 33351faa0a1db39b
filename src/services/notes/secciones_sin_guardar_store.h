#pragma once

#include "app_export.h"
#include "core/async.h"
#include "services/recording/session_audio_keyring.h"

#include <QHash>
#include <QString>

#include <functional>

class SecureStore;

// Section text of a note that never reached the server, kept on this computer
// per account and session: what the therapist had typed when the session
// ended (signed out, or refused by the server) is given back when the same
// person opens that note again, and to no one else. One file per account and
// session under "note_texts", named by a hash of both (no id or name in the
// clear), sealed like the session audio with a key of its own from the
// operating system's secure storage. Without readable secure storage the key
// lives for this run only: the text then survives a new sign-in but not a
// restart, and is never written in the clear.
class APP_EXPORT SeccionesSinGuardarStore
{
public:
    static constexpr const char *kSecureStoreKey = "note_text_key";

    struct Options {
        QString rootPath; // the "note_texts" folder itself
        std::function<SecureStore *()> secureStore;
    };

    SeccionesSinGuardarStore();
    explicit SeccionesSinGuardarStore(Options options);
    ~SeccionesSinGuardarStore();
    SeccionesSinGuardarStore(const SeccionesSinGuardarStore &) = delete;
    SeccionesSinGuardarStore &operator=(const SeccionesSinGuardarStore &) = delete;

    // Replaces the texts kept for the account's session (section code →
    // markdown); none removes them. Never fails (a write that fails is logged).
    core::Task<> guardar(QString cuenta, QString sesionId, QHash<QString, QString> textos);
    // The texts kept for the account's session; empty when there are none or
    // they do not open.
    core::Task<QHash<QString, QString>> leer(QString cuenta, QString sesionId);

    QString pathFor(const QString &cuenta, const QString &sesionId);

private:
    QString _root();

    Options _options;
    SessionAudioKeyring _keyring;
    // Per file: a later write wins over one still waiting for the key.
    QHash<QString, quint64> _generations;
    core::AliveToken _alive;
};
