#pragma once

#include "app_export.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class AppScreen;
class AppSkeleton;
class DeskSearchField;
class LayoutHost;
class PatientCard;
class PatientsViewModel;
class QVBoxLayout;
class TextLine;

// "/patients-view": the patient list. Inside the shell with its sidebar the
// desktop table (PatientsDesktop); otherwise the compact list of cards with
// the search field, the create button and the bottom navigation (F5
// refreshes). Both layouts share one view model for the whole visit.
class APP_EXPORT PatientsView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit PatientsView(PatientsViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~PatientsView() override;

    PatientsViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }
    // The compact list's cards in their order (empty before it is built).
    QList<PatientCard *> cards() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildCompact();
    void refreshCompact();

    PatientsViewModel *_viewModel;
    LayoutHost *_host;
    QPointer<AppScreen> _screen;
    AppSkeleton *_skeleton = nullptr;
    DeskSearchField *_search = nullptr;
    TextLine *_message = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    // By patient id, so a card keeps its widgets across answers.
    QHash<QString, PatientCard *> _cards;
    QList<PatientCard *> _order;
};
