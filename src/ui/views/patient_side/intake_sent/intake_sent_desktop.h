#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class IntakeSentViewModel;
class QVBoxLayout;
class TextLine;

namespace intake_sent_parts {
class RequestDetails;
}

// The sent page on the desktop: the patient's top bar (or the brand bar
// without a patient session), the confirmation at the left and the request
// and next steps at the right (stacked below 800).
class APP_EXPORT IntakeSentDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit IntakeSentDesktop(IntakeSentViewModel *viewModel, QWidget *parent = nullptr);

    QWidget *header() const { return _header; }

private:
    void refresh();

    IntakeSentViewModel *_vm;
    QWidget *_header;
    TextLine *_explanation;
    AppButton *_chat;
    intake_sent_parts::RequestDetails *_details;
    QVBoxLayout *_steps;
};
