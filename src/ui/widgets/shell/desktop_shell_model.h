#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/widgets/shell/desktop_section.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace core {
class Clock;
class DialogService;
class NavigationService;
} // namespace core

class ShellRouteSource;
class ShellServices;
struct ShellCredits;

// State of the desktop shell around every page: whether the current route is
// a therapist's shell route, which section it lights, the badges of pending
// booking requests and unread chat messages, the credits card (refreshed on
// route changes at most once a minute) and the account row. It also owns the
// Ctrl+K shortcut that opens the patient search palette from anywhere.
class APP_EXPORT DesktopShellModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // The dialog type under which the patient search palette is registered.
    static constexpr int kSearchPaletteDialogType = int(DialogType::searchPalette);
    // Credits are asked again only when the last request is older than this.
    static constexpr qint64 kCreditsRefreshMicros = 60'000'000;

    struct Dependencies {
        ShellRouteSource *routes = nullptr;
        core::NavigationService *navigation = nullptr;
        core::DialogService *dialogs = nullptr;
        // The agenda, chat, session, credits and session-start services;
        // without them the sidebar shows no badges, no credits and no name.
        ShellServices *services = nullptr;
        const core::Clock *clock = nullptr;
    };

    explicit DesktopShellModel(Dependencies dependencies, QObject *parent = nullptr);
    ~DesktopShellModel() override;

    // Subscribes to the routes, the badges' services and the keyboard, then
    // looks at the current route once.
    void init();
    void dispose() override;

    bool shellActive() const { return _shellActive; }
    bool searchOpen() const { return _searchOpen; }
    // Monotonic time (µs) of the last credits request that has not failed.
    std::optional<qint64> creditsFetchedAt() const { return _creditsFetchedAt; }
    QString accountName() const { return _accountName; }
    std::optional<QString> photoUrl() const { return _photoUrl; }
    std::optional<double> creditBalance() const { return _creditBalance; }
    int consumedPercent() const { return _consumedPercent; }

    DesktopSection currentSection() const;
    QStringList routeStack() const;
    int pendingRequestsCount() const;
    int unreadChatCount() const;
    bool hasPopupOnTop() const;
    // "—" until the first balance arrives, then "12,5 disponibles".
    QString creditsLabel() const;
    QString initials() const { return initialsOf(_accountName); }

    // Up to two initials of a display name, titles ("Lic.", "Dr.") left out;
    // "—" when nothing is left.
    static QString initialsOf(const QString &name);

    // Shows the section's root page alone, unless it is already the only page,
    // and only when the open editors agree to be left.
    core::Task<> select(DesktopSection section);
    // The patient search palette; a chosen patient opens at their record.
    core::Task<> openSearch();
    // The start-session dialog, then the recording screen.
    void startSession();

    // Ctrl+K: true when the key event was taken (a key-down K with Control on
    // a shell route with no popup open), which opens the search palette.
    bool onKey(int key, Qt::KeyboardModifiers modifiers, bool keyDown);
    // Whether a Ctrl+K would be taken now (the same rules, nothing opened).
    bool wouldTakeKey(int key, Qt::KeyboardModifiers modifiers) const;

private:
    class KeyFilter;

    void onRouteChanged();
    void onBadgesChanged();
    void maybeRefreshCredits(bool forced);
    core::Task<> refreshCredits();
    // The balance shown by the credits card, wherever it was read.
    void showCredits(const ShellCredits &credits);
    core::Task<> loadAccount();
    core::Task<> refreshPendingRequests();
    core::Task<> openPatient(QString pacienteId);
    qint64 nowMicros() const;

    QPointer<ShellRouteSource> _routes;
    QPointer<core::NavigationService> _navigation;
    core::DialogService *_dialogs = nullptr;
    QPointer<ShellServices> _services;
    const core::Clock *_clock = nullptr;
    std::unique_ptr<KeyFilter> _keyFilter;
    bool _initialized = false;

    bool _shellActive = false;
    bool _searchOpen = false;
    std::optional<qint64> _creditsFetchedAt;
    QString _accountName;
    std::optional<QString> _photoUrl;
    std::optional<double> _creditBalance;
    int _consumedPercent = 0;
};
