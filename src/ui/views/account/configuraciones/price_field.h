#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class FieldPrefix;
class QLineEdit;

// The session price on the desktop: a 120-wide field with "$ " inside it that commits
// on Enter and when it loses focus. A text that does not read as a price is
// put back to the current price and nothing is saved; the current price again
// saves nothing. A new price from outside replaces the text unless the
// therapist is typing in it.
class APP_EXPORT PriceField : public QWidget
{
    Q_OBJECT

public:
    PriceField(double price, std::function<void(double)> onCommit, QWidget *parent = nullptr);

    void setPrice(double price);
    void setEnabledFor(bool enabled);
    QLineEdit *edit() const { return _edit; }
    FieldPrefix *prefix() const { return _prefix; }
    // What the field shows for a price: the whole number above 0, else nothing.
    static QString formatted(double price);
    void commit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double _price;
    std::function<void(double)> _onCommit;
    QLineEdit *_edit;
    FieldPrefix *_prefix;
};
