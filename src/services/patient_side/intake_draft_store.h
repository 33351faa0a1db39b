#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/patient_side/intake_draft.h"
#include "services/recording/session_audio_keyring.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class SecureStore;

// The intake answers a patient has not sent yet, kept on this computer per
// account so that closing the program loses none of them. Each account's
// draft is one file under "intake_drafts", named by a hash of the account
// (no id or name in the clear), sealed like the session audio with a key of
// its own from the operating system's secure storage. Without readable secure
// storage the key lives for this run only: the draft is then gone after a
// restart, but never written in the clear.
class APP_EXPORT IntakeDraftStore
{
public:
    static constexpr const char *kSecureStoreKey = "intake_draft_key";

    struct Options {
        QString rootPath; // the "intake_drafts" folder itself
        std::function<SecureStore *()> secureStore; // where the key lives
    };

    // The application's store: the application-support directory and the
    // locator's secure storage, found on first use.
    IntakeDraftStore();
    explicit IntakeDraftStore(Options options);
    ~IntakeDraftStore();
    IntakeDraftStore(const IntakeDraftStore &) = delete;
    IntakeDraftStore &operator=(const IntakeDraftStore &) = delete;

    // Replaces the account's draft; an empty draft removes it. Saves asked in
    // quick succession write only the last one. Never fails (a draft that
    // cannot be written is logged).
    core::Task<> save(QString accountId, models::IntakeDraft draft);
    // The account's draft, or none when there is none or it does not open.
    core::Task<std::optional<models::IntakeDraft>> read(QString accountId);
    // Forgets the account's draft at once; a save still waiting for the key
    // writes nothing.
    void remove(const QString &accountId);

    // Whether the account has a draft here: one on disk, or one still being
    // written.
    bool holds(const QString &accountId);

    // Whether the draft's key lives for this run only (the computer has no
    // keyring): a draft then does not outlive the program.
    core::Task<bool> keptForThisRunOnly();

    // The file that holds the account's draft.
    QString pathFor(const QString &accountId);

private:
    QString _root();

    Options _options;
    SessionAudioKeyring _keyring;
    quint64 _generation = 0;
    // The saves still on their way, by account: the generation of the last one.
    QHash<QString, quint64> _saving;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
