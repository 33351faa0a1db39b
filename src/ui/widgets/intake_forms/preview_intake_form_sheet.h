#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/bottom_sheet_service.h"
#include "models/shared/formulario_admision.h"

#include <QList>
#include <QWidget>

#include <optional>

// Lets the therapist pick which form to see as a new patient would; the
// chosen form, or none when the sheet is closed.
APP_EXPORT core::Task<std::optional<models::FormularioAdmision>>
showPreviewIntakeFormSheet(QWidget *context, QList<models::FormularioAdmision> formularios);

// The sheet's content ("preview-intake-sheet"). It starts on the form of the
// link, else the first; choosing a children's form asks first.
class APP_EXPORT PreviewIntakeFormSheet : public QWidget
{
    Q_OBJECT

public:
    PreviewIntakeFormSheet(QList<models::FormularioAdmision> formularios, core::SheetCompleter completer,
                           QWidget *parent = nullptr);

    const std::optional<QString> &selectedId() const { return _selectedId; }
    std::optional<models::FormularioAdmision> selected() const;
    core::Task<> select(models::FormularioAdmision formulario);
    void confirm();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QList<models::FormularioAdmision> _formularios;
    core::SheetCompleter _completer;
    std::optional<QString> _selectedId;
    QList<QWidget *> _marks;
    QWidget *_confirm = nullptr;
};
