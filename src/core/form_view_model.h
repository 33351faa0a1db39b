#pragma once

#include "app_export.h"
#include "core/base_view_model.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace core {

// A view model with a small form: the values being edited under their field
// keys and one validation message for the whole form. The screen that owns
// the fields' text holders attaches a sink per key, so setting a value from
// the model (after a load, for example) also rewrites what the field shows;
// the screen detaches its sinks when it goes away.
class APP_EXPORT FormViewModel : public BaseViewModel
{
    Q_OBJECT

public:
    using FieldSink = std::function<void(const QString &)>;

    explicit FormViewModel(QObject *parent = nullptr);
    ~FormViewModel() override;

    const QHash<QString, std::optional<QString>> &formValueMap() const { return _values; }
    // None when the form never held the key.
    std::optional<QString> formValue(const QString &key) const { return _values.value(key); }
    // Stores the value and, when a field is attached for the key, writes the text into it.
    void setFormValue(const QString &key, std::optional<QString> value);
    // What a field reports as typed: stored without writing it back.
    void updateFormValue(const QString &key, const QString &text) { _values.insert(key, text); }

    const QString &validationMessage() const { return _validationMessage; }
    bool hasValidationMessage() const { return !_validationMessage.isEmpty(); }
    void setValidationMessage(QString message) { _validationMessage = std::move(message); }

    void attachField(const QString &key, FieldSink sink) { _sinks.insert(key, std::move(sink)); }
    void detachFields() { _sinks.clear(); }

private:
    QHash<QString, std::optional<QString>> _values;
    QHash<QString, FieldSink> _sinks;
    QString _validationMessage;
};

} // namespace core
