#pragma once

#include "app_export.h"
#include "core/async.h"
#include "ui/widgets/common/app_avatar_tone.h"
#include "ui/widgets/common/painted_text.h"

#include <QImage>
#include <QWidget>

// A round avatar: the person's photo when it loads, otherwise their initials
// on the tone's background. Hidden from assistive technology (the name next
// to it says who it is).
class APP_EXPORT AppAvatar : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    struct Params {
        QString initials;
        QString photoUrl;
        double size = 44;
        AppAvatarTone tone = AppAvatarTone::primary;
    };

    explicit AppAvatar(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    QString paintedText() const override { return _params.initials; }
    QAccessible::Role paintedRole() const override { return QAccessible::Graphic; }
    bool decorative() const override { return true; }

    // Initials at size / 3 rounded, held between 12 and 20.
    static int initialsFontSize(double size);
    static double initialsLineHeight(double size);

    bool showsPhoto() const { return !_photo.isNull(); }
    // Whether a photo load is under way.
    bool isLoading() const { return _loading; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::Task<> loadPhoto(QString url);

    Params _params;
    QImage _photo;
    bool _loading = false;
};
