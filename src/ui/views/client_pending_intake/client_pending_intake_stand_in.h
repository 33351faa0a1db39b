#pragma once

#include "app_export.h"

#include <QWidget>

// "/client-pending-intake-view" until the patient portal's page is built: the
// therapist who sent the link and "Completar formulario", which starts the
// intake (neither booking another appointment nor moving one).
class APP_EXPORT ClientPendingIntakeStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit ClientPendingIntakeStandIn(QWidget *parent = nullptr);
};
