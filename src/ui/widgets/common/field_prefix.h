#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

// A short fixed text inside a one-line field, before what is typed: the
// currency of a price ("$"), the country code of a phone ("+598"). It is
// part of the field's box, drawn in the field's own font on the line of the
// typed text, muted; the typed text starts after it and a click on it lands
// in the field. An empty text shows nothing and gives the room back, and so
// does a prefix the typed text already begins with ("+598 99…" typed in a
// field whose prefix is "+598"): the field shows it once.
class APP_EXPORT FieldPrefix : public QWidget
{
    Q_OBJECT

public:
    FieldPrefix(QLineEdit *field, const QString &text);

    void setText(const QString &text);
    // The text as set, without surrounding blanks (shown unless typed).
    QString text() const { return _text; }
    QLineEdit *field() const { return _field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QLineEdit> _field;
    QString _text;
    // The gap after the text, one blank of the field's font.
    int _gap = 0;
};
