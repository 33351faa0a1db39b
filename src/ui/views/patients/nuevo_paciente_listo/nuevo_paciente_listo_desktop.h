#pragma once

#include "app_export.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_view.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QWidget>

class DesktopColumns;
class NuevoPacienteListoViewModel;

// The desktop layout of the ready page: the summary (flex 8, at least 480)
// beside the invitation and the next steps (flex 5, at least 340) from 844
// wide, above them otherwise.
class APP_EXPORT NuevoPacienteListoDesktop : public QWidget
{
    Q_OBJECT

public:
    NuevoPacienteListoDesktop(NuevoPacienteListoViewModel *viewModel, NuevoPacienteListoResumenes resumenes,
                              QWidget *parent = nullptr);
    DesktopColumns *columns() const { return _columns; }

private:
    DesktopColumns *_columns;
};

// A dotted circle: 18 arcs of 11 degrees, one every 20, clockwise from three
// o'clock, stroked 1.5 wide inside the box.
class APP_EXPORT CirculoPunteado : public QWidget
{
    Q_OBJECT

public:
    explicit CirculoPunteado(QWidget *parent = nullptr);
    // Start and span of each arc in Qt's sixteenths of a degree (negative:
    // clockwise).
    static QList<QPair<int, int>> arcos();

protected:
    void paintEvent(QPaintEvent *event) override;
};
