#pragma once

#include "app_export.h"

#include <QRect>
#include <QWidget>

#include <functional>

class AppCheckBox;
class TapSurface;
class TextLine;

// The consent of the intake welcome: a checkbox and the data-protection text
// naming the therapist, which ends in the underlined link to the privacy page
// and a full stop, all in one paragraph. A tap anywhere on the row but the
// link toggles the box; ticking it is not required.
class APP_EXPORT IntakeConsentRow : public QWidget
{
    Q_OBJECT

public:
    IntakeConsentRow(std::function<void(bool)> onToggle, std::function<void()> onPrivacy, QWidget *parent = nullptr);

    void setState(bool checked, const QString &therapistFirstName);
    // The paragraph before the link.
    static QString consentText(const QString &therapistFirstName);
    static QString linkText();
    AppCheckBox *checkBox() const { return _box; }
    TextLine *text() const { return _text; }
    TapSurface *link() const { return _link; }
    // The pieces of the link (one a line), in the link's own coordinates.
    QList<QRect> linkPieces() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Link;
    void placeLink();

    std::function<void(bool)> _onToggle;
    AppCheckBox *_box;
    TextLine *_text;
    TapSurface *_link;
};
