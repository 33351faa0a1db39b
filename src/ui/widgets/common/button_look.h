#pragma once

#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class FocusRing;
class QAbstractButton;

// The kit's look for the platform's push and tool buttons, which the dialog
// and snackbar services (below the kit) and a few screens build: the theme's
// style sheet draws them in the look their `kitLook` property names (the
// quiet look when it names none) and never draws the platform's thin focus
// rectangle; this filter, installed once with the theme, draws the kit's ring
// around the one that has keyboard focus, as the kit's own buttons do.
// The same ring goes round a plain scroll area that takes the focus so its
// keys scroll it (a chat's messages, a recap read with the arrows): without it
// a Tab stop would show nothing.
//
// A button may give its ring's corner radius (`kitRingRadius`, the look's
// radius otherwise) and colour (`kitRingColor`, for a button on a surface of
// another colour than the page; the text colour otherwise).
class APP_EXPORT ButtonLook final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kLookProperty = "kitLook";
    static constexpr const char *kRingRadiusProperty = "kitRingRadius";
    static constexpr const char *kRingColorProperty = "kitRingColor";

    // The looks the theme draws.
    static inline const QString quiet = QStringLiteral("quiet");
    static inline const QString primary = QStringLiteral("primary");
    static inline const QString secondary = QStringLiteral("secondary");
    static inline const QString text = QStringLiteral("text");
    static inline const QString icon = QStringLiteral("icon");
    static QStringList looks() { return {quiet, primary, secondary, text, icon}; }
    // Corner radius of each look (the quiet and icon looks: 8, the others: 12).
    static int radiusOf(const QString &look);

    // Gives `button` the look.
    static void apply(QAbstractButton *button, const QString &look);

    // Installs the ring for every push and tool button of the application (once).
    static void install();
    // Whether the kit's ring is drawn around `button` now.
    static bool showsRing(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ButtonLook();
    void ringFor(QWidget *control, bool keyboard);

    QPointer<QWidget> _focused;
    bool _keyboard = false;
    QPointer<FocusRing> _ring;
};
