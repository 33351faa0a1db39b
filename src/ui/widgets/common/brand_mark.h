#pragma once

#include "app_export.h"

#include <QImage>
#include <QWidget>

// The product's mark: the application icon and the name "Halvora" beside it,
// scaled together from the 28 px design (white on the dark sign-in panel).
class APP_EXPORT BrandMark : public QWidget
{
    Q_OBJECT

public:
    // The icon among the application's resources.
    static QString iconResource();

    struct Params {
        double size = 28;
        bool onDark = false;
    };

    explicit BrandMark(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    // Whether the bundled icon was found (a drawn stand-in otherwise).
    bool hasIconImage() const { return !_icon.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    QImage _icon;
};
