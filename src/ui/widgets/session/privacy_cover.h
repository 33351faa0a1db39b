#pragma once

#include "app_export.h"
#include "ui/widgets/session/privacy_cover_actions.h"

#include <QWidget>

class PrivacyLockService;
class PrivacyProofForm;
class TapSurface;
class TextLine;
class TextLink;

// The privacy cover of narrow windows: a full-window page in the primary
// colour with the product name, the lock emblem in its rings, the title, the
// status and the unlock button. Opaque: nothing of the page beneath shows.
class APP_EXPORT PrivacyCover : public QWidget
{
    Q_OBJECT

public:
    PrivacyCover(PrivacyLockService &service, PrivacyCoverActions actions, QWidget *parent = nullptr);

    // Reads the service again (after each of its notifications).
    void refresh(bool signingOut);
    // Empties the password field and the line of a failed attempt.
    void clearProof();

    TapSurface *unlockButton() const;
    TextLine *statusLine() const { return _status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pressUnlock();

    PrivacyLockService &_service;
    PrivacyCoverActions _actions;
    TextLine *_status;
    PrivacyProofForm *_proof;
    class CoverButton;
    CoverButton *_button;
    TextLink *_signOut;
};
