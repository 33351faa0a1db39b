#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/session/user_profile_dto.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/professional_dto.h"
#include "ui/common/tab_navigation.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The therapist's account hub: who is signed in, the public intake link, the
// credit balance, the pending requests, the entries to every settings page,
// the version, sign-out and account deletion. Everything is read from the
// server at each load and kept in memory only.
class APP_EXPORT MoreViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    // The intake-link chooser of the patients area, given the forms and what
    // to say once a link was copied.
    using IntakeLinkSharer =
        std::function<core::Task<>(QList<models::FormularioAdmision>, std::function<void(const QString &)>)>;
    // The form chooser of the intake preview; none when it was dismissed.
    using PreviewFormChooser =
        std::function<core::Task<std::optional<models::FormularioAdmision>>(QList<models::FormularioAdmision>)>;

    static QString contentKey() { return QStringLiteral("content"); }
    static QString deleteAccountKey() { return QStringLiteral("deleteAccount"); }
    // The side reads that "Reintentar" reads again on their own.
    static QString recordKey() { return QStringLiteral("record"); }
    static QString staffKey() { return QStringLiteral("staff"); }
    static QString creditsKey() { return QStringLiteral("credits"); }
    // What a failed deletion says: the plain failure, or, when it got no
    // answer, that it is not known whether the account was deleted.
    static QString deleteAccountFailedText(const std::exception_ptr &failure);
    // A deletion asked again after one that got no answer, that ended the
    // session because the server no longer takes it.
    static QString deletedBeforeText()
    {
        return QStringLiteral("El servidor ya no acepta tu sesión, así que la cuenta seguramente se eliminó con el "
                              "intento anterior. Si al ingresar de nuevo la cuenta sigue, podés eliminarla desde acá.");
    }

    explicit MoreViewModel(QObject *parent = nullptr);

    // The page's own choosers, bound to it by the view.
    void setIntakeLinkSharer(IntakeLinkSharer sharer) { _intakeLinkSharer = std::move(sharer); }
    void setPreviewFormChooser(PreviewFormChooser chooser) { _previewFormChooser = std::move(chooser); }

    core::Task<> load();
    core::Task<> refresh();
    QString pageLoadKey() const override { return contentKey(); }
    // Who is signed in was read once: her name and e-mail shown are the
    // account's, and a later failed reload keeps them in view beside its error.
    bool profileKnown() const { return _profileKnown; }
    core::Task<> reload() override { return refresh(); }
    void loadVersion();

    const QString &displayName() const { return _displayName; }
    const QString &specialty() const { return _specialty; }
    const QString &email() const { return _email; }
    const std::optional<QString> &photoUrl() const { return _photoUrl; }
    bool verified() const { return _verified; }
    int pendingRequests() const { return _pendingRequests; }
    const QList<models::FormularioAdmision> &formularios() const { return _formularios; }
    double creditBalance() const { return _creditBalance; }
    int consumedPercentage() const { return _consumedPercentage; }
    const std::optional<int> &slotDuration() const { return _slotDuration; }
    const QString &versionText() const { return _versionText; }
    const QString &slug() const { return _slug; }

    // ---- Side reads ---------------------------------------------------------------
    // Each takes only what depends on it, and says so while nothing of it was
    // ever read (a reload that fails keeps what an earlier one read); the rest
    // of the hub stands. "No record" (the directory answered without one) is
    // not a failure.
    // The directory's record: the specialty (and the name when the profile has none).
    bool recordUnread() const { return _recordUnread; }
    // The staff record: the public link, the verified mark and the slot length.
    bool staffUnread() const { return _staffUnread; }
    // The balance.
    bool creditsUnread() const { return _creditsUnread; }
    static QString recordUnreadText() { return QStringLiteral("No se pudieron cargar tus datos profesionales."); }
    static QString staffUnreadText() { return QStringLiteral("No se pudo cargar tu perfil público."); }
    static QString creditsUnreadText() { return QStringLiteral("No se pudieron cargar tus créditos."); }
    // Read that part alone again; failing again, they say so.
    core::Task<> retryRecord();
    core::Task<> retryStaff();
    core::Task<> retryCredits();

    QString initials() const;
    // The therapist has a public intake link: the server gave her slug. An
    // application still in review has none, and no link is shown, copied or
    // shared in its place (the web app's bare address leads nowhere).
    bool hasAdmissionLink() const { return !_slug.isEmpty(); }
    // What she is told meanwhile.
    static QString admissionLinkPendingText()
    {
        return QStringLiteral("Tu link de admisión va a estar listo cuando se apruebe tu cuenta.");
    }
    // The link as shown: the web app's host and the therapist's slug; empty
    // while she has no link.
    QString admissionLink() const;
    // The link as copied: the web app's address and the slug; empty while she
    // has no link.
    QString admissionUrl() const;
    QString requestStatus() const;
    std::optional<QString> pendingRequestsLabel() const;
    std::optional<QString> defaultFormularioNombre() const;
    QString saldoCreditosLabel() const;

    void copyLink();
    core::Task<> shareOrCopyIntakeForm();
    core::Task<> previewIntake();
    core::Task<> shareColleagueInvite();
    core::Task<> logout();
    core::Task<> deleteAccount();

    void openGeneral();
    void openPlantillas();
    void openMarcos();
    void openFormularios();
    void openAgenda();
    void openConfiguraciones();
    void openNotifications();
    void openMiSuscripcion();
    void openInvitarColegas();
    void openComunidad();

    // The profile's name and surname; else the own record's display name (its
    // name when that is missing); else the user name.
    static QString displayNameOf(const models::UserProfileDto &profile,
                                 const std::optional<models::ProfessionalDto> &own);
    static QString initialsOf(const QString &displayName);
    static QString requestStatusOf(int pending);
    static std::optional<QString> pendingRequestsLabelOf(int pending);
    // Asked before signing out while recordings of this account are not yet
    // all on the server: what becomes of them.
    static QString signOutQuestionTitle() { return QStringLiteral("¿Cerrar sesión?"); }
    static QString signOutQuestionText(int pendingRecordings, bool keyForThisRunOnly);
    // "1.13.0 (16)", or the version alone without a build number.
    static QString versionTextOf(const QString &version, const QString &buildNumber);

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::more; }

private:
    bool _profileKnown = false;
    // The last deletion got no answer: the account may be gone.
    bool _deletionNotKnown = false;
    core::Task<> _fetch();
    core::Task<> _ensureFormularios();
    // Each never fails: false when the read failed.
    core::Task<bool> _readRecord();
    core::Task<bool> _readStaff();
    core::Task<bool> _readCredits();
    void _applyWho();
    // A side read's retry runs under its key; failing again, it says `failedAgain`.
    using ReadPart = core::Task<bool> (MoreViewModel::*)();
    core::Task<> _retryPart(QString key, ReadPart read, QString failedAgain);

    std::optional<models::UserProfileDto> _profile;
    std::optional<models::ProfessionalDto> _own;
    bool _recordRead = false;
    bool _recordUnread = false;
    bool _staffRead = false;
    bool _staffUnread = false;
    bool _creditsRead = false;
    bool _creditsUnread = false;
    // True when signing out may go on: nothing of this account waits to be
    // sent, or the therapist said so knowing what becomes of it.

    QString _displayName = QStringLiteral("Nombre del terapeuta");
    QString _specialty = QStringLiteral("Especialidad clínica");
    QString _email = QStringLiteral("tu-correo@ejemplo.com");
    std::optional<QString> _photoUrl;
    bool _verified = false;
    int _pendingRequests = 0;
    QList<models::FormularioAdmision> _formularios;
    double _creditBalance = 0.0;
    int _consumedPercentage = 0;
    QString _slug;
    std::optional<int> _slotDuration;
    QString _versionText;
    IntakeLinkSharer _intakeLinkSharer;
    PreviewFormChooser _previewFormChooser;
};
