#pragma once

#include "app_export.h"
#include "models/patients/colleague.h"

#include <QList>
#include <QWidget>

#include <functional>

class SelectablePersonCard;

// The colleagues a patient can be referred or transferred to, under an
// overline: one card each, the recommended one with its chip, the chosen one
// checked. A tap hands the colleague to `onSelect`; the page then marks the
// choice with setSelected.
class APP_EXPORT ColleaguePicker : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString overline;
        QList<models::Colleague> colleagues;
        // The object name of every card.
        QString cardName;
        std::function<void(const models::Colleague &)> onSelect;
    };

    explicit ColleaguePicker(Params params, QWidget *parent = nullptr);

    // Checks the card at `index` and clears the others.
    void setSelected(int index);
    const QList<SelectablePersonCard *> &cards() const { return _cards; }

private:
    QList<SelectablePersonCard *> _cards;
};
