#pragma once

#include "app_export.h"

#include <QObject>

// Tooltips carry names people typed and the server's texts ("Editar " and a
// section's title, a patient's name), and Qt reads a tooltip that looks like
// markup as rich text: "<b>Ana</b>" would show a bold "Ana", and a stray tag
// folds the line breaks. Installed once with the theme, this filter shows
// every tooltip as the text it is; a widget whose tooltip is built as rich
// text from escaped parts says so with the `richToolTip` property.
class APP_EXPORT PlainToolTips final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kRichProperty = "richToolTip";

    static void install();
    // What the tooltip shows for `text`: the text itself, escaped when Qt
    // would read it as markup.
    static QString shown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlainToolTips() = default;
};
