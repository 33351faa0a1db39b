#pragma once

#include "app_export.h"

#include <QList>
#include <QString>
#include <QWidget>

class DesktopPageHeader;
class BackLink;

// The head of a desktop settings page: the desktop page header (title,
// subtitle, no breadcrumbs, the given actions) with, when given, a back link
// above it, left-aligned, 8 above the header.
class APP_EXPORT SettingsPageHeader : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBackLinkGap = 8;

    struct Params {
        QString title;
        QString subtitle;
        // Back link and actions are taken over.
        BackLink *backLink = nullptr;
        QList<QWidget *> actions;
    };

    explicit SettingsPageHeader(Params params, QWidget *parent = nullptr);

    BackLink *backLink() const { return _backLink; }
    DesktopPageHeader *header() const { return _header; }

private:
    BackLink *_backLink;
    DesktopPageHeader *_header;
};
