#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QFrame>
#include <QString>

// Stands in for a dialog whose content is not built yet: it names its type
// (and shows the request's texts) and closes unconfirmed with "Cerrar".
class APP_EXPORT PlaceholderDialog : public QFrame
{
    Q_OBJECT

public:
    PlaceholderDialog(const QString &typeName, const core::DialogRequest &request, core::DialogCompleter completer,
                      QWidget *parent = nullptr);

    QSize sizeHint() const override;
};
