#pragma once

#include "app_export.h"

#include <QWidget>

// A section's code (its first two characters) on a small rounded square in
// the soft primary colour.
class APP_EXPORT NoteSectionBadge : public QWidget
{
    Q_OBJECT

public:
    NoteSectionBadge(QString codigo, int size, QWidget *parent = nullptr);
    QString shownText() const { return _codigo.left(2); }
    void setCodigo(const QString &codigo)
    {
        if (codigo == _codigo)
            return;
        _codigo = codigo;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _codigo;
};
