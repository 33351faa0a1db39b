#pragma once

#include "app_export.h"

#include <QStringList>
#include <QWidget>

// Keyboard keys drawn as keycaps, with an optional word after them: "Ctrl K"
// beside the patient search, "Espacio pausar", "⇧ ↵ nueva línea".
class APP_EXPORT KeyHint : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QStringList keys;
        QString label;
    };

    static constexpr double kKeyGap = 4;
    static constexpr double kLabelGap = 2;

    explicit KeyHint(Params params, QWidget *parent = nullptr);

    // "Ctrl" and `key`, with an optional label.
    static Params primary(const QString &key, const QString &label = {});

    void setParams(Params params);
    const Params &params() const { return _params; }

    // Size of one keycap with its border (1 around, 2 at the bottom).
    static QSizeF keycapSize(const QString &key);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
