#pragma once

#include "app_export.h"

#include <QWidget>

// The tag that tells whom a form is for: "ADULTOS" or "INFANTOJUVENIL", the
// latter in the colours of children's forms.
class APP_EXPORT FormularioAudienceBadge : public QWidget
{
    Q_OBJECT

public:
    explicit FormularioAudienceBadge(bool esInfantojuvenil, QWidget *parent = nullptr);

    QString text() const;
    bool esInfantojuvenil() const { return _esInfantojuvenil; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _esInfantojuvenil;
};
