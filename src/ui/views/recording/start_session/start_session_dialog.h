#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QList>
#include <QWidget>

class AppButton;
class DeskSearchField;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StartSessionDialogModel;
class TextLine;

// "Iniciar sesión": picks the patient of a session started by hand. Typing
// searches; when nobody matches, the confirm button creates the patient. It
// answers confirmed with a StartSessionResult in `data`, or unconfirmed when
// closed with its close button.
class APP_EXPORT StartSessionDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreferredWidth = 440;
    static constexpr int kPatientAreaHeight = 220;

    // Makes its model from the locator when `model` is null, answering
    // through `completer`; owns the model either way.
    StartSessionDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                       StartSessionDialogModel *model = nullptr, QWidget *parent = nullptr);
    ~StartSessionDialog() override;

    StartSessionDialogModel *model() const { return _model; }
    QSize sizeHint() const override;

    // The area's text shown instead of the list (empty while the list shows).
    QString patientAreaText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class Row;
    void refresh();
    void rebuildRows();
    // Keyboard focus to the row at `index` (rows scroll into view).
    void focusRow(int index);
    // Tab's stops in the order shown: close, search, rows, "Iniciar".
    QList<QWidget *> tabStops() const;

    core::DialogCompleter _completer;
    StartSessionDialogModel *_model;
    QWidget *_close = nullptr;
    DeskSearchField *_search;
    QStackedWidget *_area;
    TextLine *_areaText;
    QScrollArea *_scroll;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QList<Row *> _rows;
    QStringList _rowIds;
    TextLine *_message;
    AppButton *_confirm;
};
