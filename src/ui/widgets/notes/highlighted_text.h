#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QList>
#include <QString>
#include <QWidget>

// Where a search text occurs in a displayed text: non-overlapping, left to
// right, found in lower-cased copies. Letters whose lower case has another
// length (the dotted capital I) are mapped back so every cut stays inside
// the displayed text and on a whole character.
struct HighlightRange {
    int start = 0;
    int length = 0;
    bool operator==(const HighlightRange &) const = default;
};

APP_EXPORT QList<HighlightRange> highlightRanges(const QString &texto, const QString &consulta);

// A text with every occurrence of `consulta` on the highlight background.
class APP_EXPORT HighlightedText : public QWidget
{
    Q_OBJECT

public:
    HighlightedText(QString texto, QString consulta, AppTextStyle estilo, QWidget *parent = nullptr);

    void setTexto(const QString &texto);
    void setConsulta(const QString &consulta);
    const QList<HighlightRange> &ranges() const { return _ranges; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _texto;
    QString _consulta;
    AppTextStyle _estilo;
    QList<HighlightRange> _ranges;
};
