#pragma once

#include "app_export.h"

#include <QHash>
#include <QList>
#include <QWidget>

class DeskNote;
class DeskPill;
class DeskSearchField;
class DesktopPage;
class PatientsViewModel;
class QVBoxLayout;
class TextLine;
class WrapRow;

// The desktop patient list: the count and title with the search field and
// "Nuevo paciente", the filter pills with their counts, the table, and the
// note about patients without an account. It reads the agenda once when it is
// first shown, unless the visit already did.
class APP_EXPORT PatientsDesktop : public QWidget
{
    Q_OBJECT

public:
    // Which optional columns a table of `width` shows.
    struct Columns {
        bool sessions = false; // from 900
        bool notes = false;    // from 760
        static Columns forWidth(double width);
        bool operator==(const Columns &) const = default;
    };

    explicit PatientsDesktop(PatientsViewModel *viewModel, QWidget *parent = nullptr);
    ~PatientsDesktop() override;

    PatientsViewModel *viewModel() const { return _viewModel; }
    QWidget *table() const { return _table; }
    // The table's patient rows in their order.
    QList<QWidget *> rows() const;
    Columns columns() const;

private:
    void refresh();

    PatientsViewModel *_viewModel;
    DesktopPage *_page;
    TextLine *_eyebrow = nullptr;
    WrapRow *_pills;
    DeskSearchField *_search;
    QList<DeskPill *> _pillWidgets;
    QWidget *_table;
    DeskNote *_note;
};
