#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QFrame>

class QLabel;
class QPushButton;

// A short notice with a star badge and one "Entendido" button, which closes it
// confirmed. The caller gives both title and description; the description
// shows at most eight lines.
class APP_EXPORT InfoAlertDialog : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kDescriptionMaxLines = 8;

    InfoAlertDialog(const core::DialogRequest &request, core::DialogCompleter completer, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    QLabel *_description;
};
