#pragma once

#include "app_export.h"
#include "models/shared/formulario_admision.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class FailureLine;
class TextLine;
class QWidget;

// How a prospective patient answers one question of an intake form: the
// question, the input of its type and an error line. It keeps no answer: the
// caller passes the current one on every `setParams` and gets each change as
// a whole new answer record. Text being typed is never overwritten by a
// later `setParams`.
class APP_EXPORT PreguntaAdmisionInput : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        models::PreguntaAdmision pregunta;
        std::optional<models::RespuestaPreguntaDto> respuesta;
        std::function<void(const models::RespuestaPreguntaDto &)> onChanged;
        std::optional<QString> error;
        bool desktop = false;
    };

    explicit PreguntaAdmisionInput(Params params, QWidget *parent = nullptr);

    // The caller's rebuild with the new answer (and error).
    void setParams(Params params);
    // Puts the answer of the last `setParams` into the text field as well,
    // for an input that was hidden while the answer changed elsewhere (the
    // other layout of its page); a field already showing it is left as is.
    void showAnswerText();
    const Params &params() const { return _params; }

    // The key answers of this question carry: its id, else its text.
    static QString claveDe(const models::PreguntaAdmision &pregunta);

private:
    void buildInput();
    void buildChoices();
    void refreshInput();
    QList<QPair<QString, bool>> choiceStates() const;
    void send(std::optional<QString> texto, QStringList valores = {});
    void tapCasilla(const QString &opcion);

    Params _params;
    QVBoxLayout *_column;
    FailureLine *_error;
    QWidget *_input = nullptr;
    // The choice chips or tiles of a choice question, in option order.
    QList<QPointer<QWidget>> _choices;
    // The ticked options of this build: taps before the next build accumulate.
    QStringList _marcadas;
};
