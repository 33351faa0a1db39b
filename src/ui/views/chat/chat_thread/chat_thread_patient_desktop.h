#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class ChatThreadPanel;
class ChatThreadViewModel;
class ClientCounterpartCard;
class ClientTurnCard;

// A patient's thread on a wide window outside the shell: the patient's page
// frame with its top navigation, and the panel; from 820 of body width the
// appointment and the therapist's card sit in a column beside it.
class APP_EXPORT ChatThreadPatientDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCardsFrom = 820;
    static constexpr int kCardsWidth = 300;

    explicit ChatThreadPatientDesktop(ChatThreadViewModel *model, QWidget *parent = nullptr);

    bool showsCards() const;
    ChatThreadPanel *panel() const { return _panel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<ChatThreadViewModel> _model;
    QWidget *_body;
    QWidget *_cards;
    ClientTurnCard *_turn;
    ClientCounterpartCard *_counterpart;
    ChatThreadPanel *_panel;
};
