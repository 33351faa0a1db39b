#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DesktopPrivacyCover;
class PrivacyCover;
class PrivacyLockService;

namespace core {
class AppLifecycle;
class DialogService;
class NavigationService;
class OverlayHost;
}

// Wraps the whole application (the page area with the overlay layer, so
// pages, dialogs and side panels alike): feeds the therapist's activity and
// the application's lifecycle to the privacy lock, opens the computer's
// authentication prompt by itself once per lock, and while locked lays an
// opaque cover over everything, the desktop cover from a width of 840. The
// page beneath keeps its state; it is taken out of sight, input and the
// accessibility tree until the lock is lifted, and the focus comes back to
// where it was.
//
// Activity is a key press anywhere in the application, or a press, a drag or a
// wheel turn inside the host; a mouse that only hovers is not activity. Events
// are only watched, never consumed.
class APP_EXPORT PrivacyLockHost : public QWidget
{
    Q_OBJECT

public:
    // The service, the lifecycle and the navigation from the locator.
    explicit PrivacyLockHost(QWidget *child, QWidget *parent = nullptr);
    // `lifecycle` and `navigation` may be null (nothing reported, nothing shown
    // after a sign-out from the cover).
    PrivacyLockHost(QWidget *child, PrivacyLockService &service, core::AppLifecycle *lifecycle,
                    core::NavigationService *navigation, QWidget *parent = nullptr);
    ~PrivacyLockHost() override;

    QWidget *child() const { return _child; }
    // The cover shown now, or null.
    QWidget *cover() const;
    bool isSigningOut() const { return _signingOut; }
    // Where the cover asks its questions: above the cover, since the page's
    // own dialogs lie beneath it.
    core::DialogService &coverDialogs() { return *_coverDialogs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void _onLockChanged();
    void _schedulePrompt();
    void _signOut();
    core::Task<> runSignOut();
    void placeCover();
    void clearProofs();
    void keepCoverOnTop();

    PrivacyLockService &_service;
    QPointer<core::AppLifecycle> _lifecycle;
    core::NavigationService *_navigation;
    QPointer<QWidget> _child;
    QPointer<PrivacyCover> _compactCover;
    QPointer<DesktopPrivacyCover> _desktopCover;
    QPointer<QWidget> _focusBeforeLock;
    core::OverlayHost *_coverQuestions = nullptr;
    std::unique_ptr<core::DialogService> _coverDialogs;
    int _listenerId = 0;
    bool _signingOut = false;
    std::optional<int> _promptedGeneration;
    bool _shownLocked = false;
    // The password field took the keys once in this lock.
    bool _passwordOffered = false;
    core::AliveToken _alive;
};
