#pragma once

#include "app_export.h"

#include <QWidget>

class AppAvatar;
class TextLine;

// A person in a patient card (in practice the therapist): an initials avatar
// in the primary tone, 12 from the name (bold 16 on 22, one line, cut with an
// ellipsis) above the subtitle (desktop meta, muted).
class APP_EXPORT ClientPersonRow : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString initials;
        QString name;
        QString subtitle;
        double avatarSize = 48;
        // Object name of the name text, for automation.
        QString nameKey;
    };

    explicit ClientPersonRow(Params params, QWidget *parent = nullptr);

    AppAvatar *avatar() const { return _avatar; }
    TextLine *name() const { return _name; }
    TextLine *subtitle() const { return _subtitle; }

private:
    AppAvatar *_avatar;
    TextLine *_name;
    TextLine *_subtitle;
};
