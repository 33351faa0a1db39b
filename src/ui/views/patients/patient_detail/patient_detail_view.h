#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class AppScreen;
class CollapsingTitleBar;
class LayoutHost;
class PatientDetailViewModel;
class QLineEdit;
class SegmentedTabs;
class TextController;
class TextLine;
class WidgetSlot;
class AppSwitch;
class AppButton;

// "/patient-detail-view": the patient record. Inside the shell with its
// sidebar the desktop layout (PatientDetailDesktop); otherwise the compact
// page with the recap, the assistant button, the three sections and the
// bottom navigation (F5 refreshes the timeline). Both layouts share one view
// model for the whole visit. The screen owns the text of its form's fields,
// so two records on the page stack never share or dispose each other's.
class APP_EXPORT PatientDetailView : public QWidget
{
    Q_OBJECT

public:
    PatientDetailView(std::optional<QString> pacienteId, int seccionInicial, QWidget *parent = nullptr);
    // Tests: a view model made by the caller; the view owns it.
    explicit PatientDetailView(PatientDetailViewModel *viewModel, QWidget *parent = nullptr);
    ~PatientDetailView() override;

    PatientDetailViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }
    TextController *nombreController() const { return _nombre; }
    TextController *apellidoController() const { return _apellido; }
    TextController *telefonoController() const { return _telefono; }
    TextController *emailController() const { return _email; }
    TextController *precioController() const { return _precio; }

    // The template-and-framework picker in its profile mode, then the choice
    // applied; a result that arrives after the screen is gone is dropped.
    core::Task<> elegirPlantilla();
    // The framework picker, then the choice held until the next save.
    core::Task<> elegirMarco();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void bindForm();
    QWidget *buildCompact();
    QWidget *buildConfigForm();
    void refreshCompact();
    void syncContactFields();

    PatientDetailViewModel *_viewModel;
    LayoutHost *_host = nullptr;
    TextController *_nombre;
    TextController *_apellido;
    TextController *_telefono;
    TextController *_email;
    TextController *_precio;
    bool _loaded = false;
    bool _syncing = false;
    QString _syncedContact;
    bool _compactExpanded = false;
    core::AliveToken _alive;

    // Compact widgets.
    QPointer<AppScreen> _screen;
    CollapsingTitleBar *_titleBar = nullptr;
    // The last-session label the bar's trailing end was built for.
    QString _titleBarTrailing;
    WidgetSlot *_recap = nullptr;
    AppButton *_ask = nullptr;
    SegmentedTabs *_tabs = nullptr;
    WidgetSlot *_section = nullptr;
    QWidget *_config = nullptr;
    TextLine *_validation = nullptr;
    TextLine *_saveError = nullptr;
    TextLine *_plantillaLabel = nullptr;
    TextLine *_plantillaDetail = nullptr;
    TextLine *_marcoLabel = nullptr;
    AppSwitch *_whatsApp = nullptr;
    AppButton *_save = nullptr;
};
