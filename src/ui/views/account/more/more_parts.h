#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/tap_surface.h"

#include <QWidget>

#include <functional>

// Small pieces shared by the two layouts of the account hub.

// A thin bar filled to a share of 0 … 1 in the primary colour.
class APP_EXPORT MoreProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit MoreProgressBar(double value, QWidget *parent = nullptr);
    double value() const { return _value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _value;
};

// A one-pixel line in the palette's border colour.
class APP_EXPORT MoreDivider : public QWidget
{
    Q_OBJECT

public:
    explicit MoreDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The admission link's band on the primary colour, the foot of a rounded
// card: its lower corners follow the card's, its upper ones meet the part
// of the card above it.
class APP_EXPORT MoreAdmissionBand : public QWidget
{
    Q_OBJECT

public:
    MoreAdmissionBand(QWidget *child, double cornerRadius, QWidget *parent = nullptr);
    double cornerRadius() const { return _radius; }
    // Nothing stands above it in the card (who is signed in could not be
    // read): its upper corners follow the card's too.
    void setWholeCard(bool whole);
    bool wholeCard() const { return _wholeCard; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _radius;
    bool _wholeCard = false;
};

// A full-width button in the surface colour, standing on a primary band.
class APP_EXPORT MoreOnPrimaryButton : public TapSurface
{
    Q_OBJECT

public:
    MoreOnPrimaryButton(const QString &label, AppIcon icon, std::function<void()> onPressed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    AppIcon _icon;
};

// An outlined button with an icon and its label in the danger colour ("Cerrar sesión").
class APP_EXPORT MoreDangerButton : public TapSurface
{
    Q_OBJECT

public:
    MoreDangerButton(const QString &label, AppIcon icon, std::function<void()> onPressed, bool fullWidth,
                     QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    AppIcon _icon;
};
