#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_card.h"

#include <QStringList>

#include <functional>

class TextLine;

// A tile of the compact template and framework lists: up to four small round
// badges, the name with an optional pill ("PREDETERMINADA"), one line of
// detail cut with an ellipsis, and a chevron. Tapping it opens the item.
class APP_EXPORT TemplateTile : public AppCard
{
    Q_OBJECT

public:
    struct Params {
        QStringList badges;
        QString title;
        QString pill;
        QString subtitle;
        std::function<void()> onTap;
    };

    explicit TemplateTile(Params params, QWidget *parent = nullptr);

    TextLine *titleLine() const { return _title; }
    TextLine *subtitleLine() const { return _subtitle; }

private:
    TextLine *_title;
    TextLine *_subtitle;
};
