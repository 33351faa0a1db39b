#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class TextLine;

// The consent of the intake welcome: a checkbox, the data-protection text
// naming the therapist and the link to the privacy page. A tap anywhere on
// the row but the link toggles the box; ticking it is not required.
class APP_EXPORT IntakeConsentRow : public QWidget
{
    Q_OBJECT

public:
    IntakeConsentRow(std::function<void(bool)> onToggle, std::function<void()> onPrivacy, QWidget *parent = nullptr);

    void setState(bool checked, const QString &therapistFirstName);
    static QString consentText(const QString &therapistFirstName);
    QCheckBox *checkBox() const { return _box; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void(bool)> _onToggle;
    QCheckBox *_box;
    TextLine *_text;
};
