#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DeskTabs;
class PatientDetailViewModel;
class TextController;
class WidgetSlot;

// The patient record on wide windows: a header with the initials, name,
// summary and the two actions, the three tabs, and the selected section — the
// timeline with the fixed-sessions, data and assistant cards; the intake
// answers and the consent; the patient's data and note preferences. Reads
// everything from the record's view model and keeps no data of its own; the
// form's text holders belong to the screen that hosts it.
class APP_EXPORT PatientDetailDesktop : public QWidget
{
    Q_OBJECT

public:
    struct Inputs {
        TextController *nombre = nullptr;
        TextController *apellido = nullptr;
        TextController *telefono = nullptr;
        TextController *email = nullptr;
        TextController *precio = nullptr;
        std::function<void()> elegirPlantilla;
        std::function<void()> elegirMarco;
    };

    PatientDetailDesktop(PatientDetailViewModel *viewModel, Inputs inputs, QWidget *parent = nullptr);
    ~PatientDetailDesktop() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QWidget *buildTimelineTab(bool placeholder);
    QWidget *buildAdmisionTab();
    QWidget *buildDatosTab();

    PatientDetailViewModel *_viewModel;
    Inputs _inputs;
    WidgetSlot *_header;
    DeskTabs *_tabs;
    WidgetSlot *_body;
    QPointer<QWidget> _datos;
    QString _bodyKind;
};
