#pragma once

#include <QWidget>

class AppButton;
class BookingZoneNotice;
class IntakeSentViewModel;
class TextLine;

// The pieces both layouts of the sent page share.
namespace intake_sent_parts {

// The round badge with the check mark.
QWidget *checkBadge();
QString explanation(const QString &therapistFirstName);

// "Fecha y hora", the zone notice, "Modalidad" and "Profesional", refreshed
// from the view model. `captionAbove` puts the caption over the value with a
// rule above each row (desktop); otherwise icon, caption and value in a row.
class RequestDetails final : public QWidget
{
public:
    RequestDetails(IntakeSentViewModel *vm, bool desktop);
    void refresh();

private:
    IntakeSentViewModel *_vm;
    TextLine *_when;
    TextLine *_modality;
    TextLine *_professional;
    QWidget *_zoneHolder;
    bool _desktop;
};

} // namespace intake_sent_parts
