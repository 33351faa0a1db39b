#pragma once

#include "app_export.h"

#include <QString>
#include <QVariant>
#include <QWidget>

// The page a route shows until its screen is built: its path, centred. It
// keeps the arguments it was opened with (property "routeArguments") so the
// route table can be checked before the screens exist.
class APP_EXPORT PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &path, const QVariant &arguments, QWidget *parent = nullptr);

    QString path() const { return _path; }
    QVariant routeArguments() const { return _arguments; }

private:
    QString _path;
    QVariant _arguments;
};
