#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class AppButton;
class QLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class SearchPaletteDialogModel;
class TapSurface;
class TextLine;

// The patient search palette: a field, then at most eight matching patients
// the arrow keys move through. Enter or a click picks the highlighted one and
// answers with its id; Escape closes it without an answer.
class APP_EXPORT SearchPaletteDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 520;
    static constexpr int kDividerHeight = 1;

    // `model` is taken over; without one a new model on the locator's client.
    SearchPaletteDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                        SearchPaletteDialogModel *model = nullptr, QWidget *parent = nullptr);
    ~SearchPaletteDialog() override;

    SearchPaletteDialogModel *model() const { return _model; }
    QLineEdit *field() const { return _field; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void pick(const QString &pacienteId);

    SearchPaletteDialogModel *_model;
    core::DialogCompleter _completer;
    QLayout *_fieldRow;
    QWidget *_results;
    QLineEdit *_field;
    QWidget *_progress;
    QWidget *_messageBox;
    TextLine *_message;
    TextLine *_detail;
    AppButton *_retry;
    QWidget *_rows;
    QVBoxLayout *_rowsLayout;
    QScrollArea *_scroll;
    QString _rowsKey;
    bool _answered = false;
};
