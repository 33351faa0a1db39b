#pragma once

#include "app_export.h"
#include "ui/widgets/session/privacy_cover_actions.h"

#include <QImage>
#include <QWidget>

class AppButton;
class PrivacyLockService;
class PrivacyProofForm;
class QScrollArea;
class TextLine;
class TextLink;

// The privacy cover of windows 840 and wider: a blurred silhouette of the
// application (never its real content) under a veil of the background colour,
// and a centred card with the lock, the title, the idle rule, the unlock
// button and the account line with "Cerrar sesión".
class APP_EXPORT DesktopPrivacyCover : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCardWidth = 440;
    static constexpr double kOutlineHeight = 1000;
    static constexpr double kOutlineSigma = 6;

    DesktopPrivacyCover(PrivacyLockService &service, PrivacyCoverActions actions, QWidget *parent = nullptr);

    // Reads the service again (after each of its notifications).
    void refresh(bool signingOut);
    // Empties the password field and the line of a failed attempt.
    void clearProof();

    AppButton *unlockButton() const { return _button; }
    TextLink *signOutLink() const { return _signOut; }

    // The blurred silhouette for a cover of `width`, in the current palette:
    // the same on every screen.
    static QImage blurredOutline(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pressUnlock();

    PrivacyLockService &_service;
    PrivacyCoverActions _actions;
    QScrollArea *_scroll;
    TextLine *_noDeviceLock;
    PrivacyProofForm *_proof;
    AppButton *_button;
    TextLine *_email;
    TextLink *_signOut;
};
