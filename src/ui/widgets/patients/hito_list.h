#pragma once

#include "app_export.h"

#include <QStringList>
#include <QWidget>

// The milestones of a session, one line each under a milestone icon; an
// empty box for none.
class APP_EXPORT HitoList : public QWidget
{
    Q_OBJECT

public:
    explicit HitoList(const QStringList &hitos, QWidget *parent = nullptr);

    void setHitos(const QStringList &hitos);
    const QStringList &hitos() const { return _hitos; }

private:
    QStringList _hitos;
};
