/*
 * Stores a form value, then shows it through the key's sink.
 */
#include "core/form_view_model.h"

namespace core {

FormViewModel::FormViewModel(QObject *parent) : BaseViewModel(parent) {}

FormViewModel::~FormViewModel() = default;

void FormViewModel::setFormValue(const QString &key, std::optional<QString> value)
{
    _values.insert(key, value);
    // An absent value clears the field's text but stays absent in the map.
    const auto sink = _sinks.constFind(key);
    if (sink != _sinks.constEnd() && *sink)
        (*sink)(value.value_or(QString()));
}

} // namespace core

#include "moc_form_view_model.cpp"
