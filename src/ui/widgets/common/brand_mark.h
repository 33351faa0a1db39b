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
    // The icon `pixels` wide and high, smoothly scaled. Each size is decoded
    // and scaled once for the whole program and shared: the 512-pixel source
    // alone is a megabyte once decoded and takes milliseconds to read, and
    // every brand mark and the splash show it small.
    static QImage iconImage(int pixels);

    struct Params {
        double size = 28;
        bool onDark = false;
    };

    explicit BrandMark(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    // Whether the bundled icon was found (a drawn stand-in otherwise).
    static bool hasIconImage();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
