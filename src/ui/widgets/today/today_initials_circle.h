#pragma once

#include "app_export.h"
#include "ui/widgets/common/painted_text.h"

#include <QString>
#include <QWidget>

// A round badge with up to two initials: the accent pair for patients
// (`primary`), the second accent pair for notes and chats (`ai`), a muted
// pair for `neutral`. Left out of the accessibility tree.
class APP_EXPORT TodayInitialsCircle : public QWidget, public PaintedText
{
public:
    enum class Tone { primary, ai, neutral };

    TodayInitialsCircle(QString initials, int size, Tone tone, QWidget *parent = nullptr);
    void setInitials(const QString &initials);
    QString initials() const { return _initials; }
    QSize sizeHint() const override { return QSize(_size, _size); }

    QString paintedText() const override { return _initials; }
    bool decorative() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initials;
    int _size;
    Tone _tone;
};
