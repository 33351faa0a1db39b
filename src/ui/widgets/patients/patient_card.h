#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_card.h"

#include <QStringList>

#include <functional>
#include <optional>

class AppAvatar;
class AppButton;
class HitoList;
class QVBoxLayout;
class TextLine;

// A patient in the compact patient list: initials, name and "Sin cuenta" tag,
// the last-session line with the note style, the last session's summary and
// milestones, and for a patient without an account the invitation button.
class APP_EXPORT PatientCard : public AppCard
{
    Q_OBJECT

public:
    struct Params {
        QString name;
        QString lastSession;
        QString style;
        std::optional<QString> summary;
        QStringList milestones;
        bool hasAccount = true;
        std::function<void()> onTap;
        std::function<void()> onSendLink;
    };

    explicit PatientCard(Params params, QWidget *parent = nullptr);

    // Updates the card in place.
    void setCardParams(Params params);
    const Params &cardParams() const { return _card; }

    // The up to two upper-case initials of a name: the first letter of each of
    // its first two words.
    static QString initialsOf(const QString &name);

private:
    void apply();

    Params _card;
    AppAvatar *_avatar;
    TextLine *_name;
    QWidget *_tag;
    TextLine *_meta;
    TextLine *_summary;
    HitoList *_hitos;
    AppButton *_sendLink;
};
