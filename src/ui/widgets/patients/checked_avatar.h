#pragma once

#include "app_export.h"

#include <QWidget>

class AppAvatar;

// A patient's avatar with a check badge at its lower right, both hidden from
// assistive technology: the new patient's ready page. The badge is its own
// element laid over the avatar, so the avatar (a child drawn after its
// parent's painting) never covers it.
class APP_EXPORT CheckedAvatar final : public QWidget
{
    Q_OBJECT

public:
    // `size` the avatar's diameter, `badge` the badge's; the widget is 4
    // wider and taller, the badge's ring standing just outside the circle.
    CheckedAvatar(const QString &initials, int size, int badge, QWidget *parent = nullptr);

    QWidget *badge() const { return _badge; }

private:
    class Badge;
    AppAvatar *_avatar;
    QWidget *_badge;
};
