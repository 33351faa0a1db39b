/*
 * Creates services on first lookup, keeps them in a map keyed by type, and destroys them newest
 * first. lookup() fills an entry and appends its key to the creation order; destroyInstances()
 * takes keys from the end of that order. Registrations survive destroyInstances(), while reset()
 * drops them too.
 */
#include "core/service_locator.h"

#include <algorithm>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define HALVORA_HAS_CXXABI 1
#endif

namespace core {

QString readableTypeName(const std::type_info &type)
{
#ifdef HALVORA_HAS_CXXABI
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        QString name = QString::fromUtf8(demangled);
        // __cxa_demangle allocates its result with malloc, so it has to be released with free, not
        // delete.
        std::free(demangled);
        return name;
    }
#endif
    return QString::fromUtf8(type.name());
}

ServiceLocator &ServiceLocator::instance()
{
    // Never destroyed at exit: services must not outlive the application object,
    // so the host destroys them explicitly while it still exists.
    static ServiceLocator *locator = new ServiceLocator;
    return *locator;
}

void *ServiceLocator::lookup(const std::type_index &key, const std::type_info &type)
{
    auto it = _entries.find(key);
    if (it == _entries.end())
        throw LocatorStateError(("Bad state: " + readableTypeName(type)
                                 + " is not registered inside the locator. Did you forget to register it?")
                                    .toStdString());
    Entry &entry = it->second;
    if (entry.instance)
        return entry.instance.get();
    // A creation routine that looks up its own type, directly or through another service, would
    // recurse without end; the flag turns that into an exception.
    if (entry.creating)
        throw LocatorStateError(("Bad state: creating " + entry.name + " needs itself").toStdString());

    entry.creating = true;
    try {
        Holder created = entry.create();
        // The creation routine may have looked up other services; the map is
        // node-based, so `entry` is still valid.
        entry.instance = std::move(created);
        entry.creating = false;
    } catch (...) {
        entry.creating = false;
        throw;
    }
    // Recorded only after the creation succeeded, so services looked up on the way stand before
    // this one: if A needs B, the order is B, A, and A is destroyed first.
    _creationOrder.push_back(key);
    return entry.instance.get();
}

void ServiceLocator::releaseInstance(const std::type_index &key)
{
    auto it = _entries.find(key);
    if (it == _entries.end() || !it->second.instance)
        return;
    it->second.instance.reset();
    _creationOrder.erase(std::remove(_creationOrder.begin(), _creationOrder.end(), key), _creationOrder.end());
}

void ServiceLocator::destroyInstances()
{
    // The list is read afresh on each turn, so an instance that a destructor creates is destroyed
    // as well.
    while (!_creationOrder.empty()) {
        const std::type_index key = _creationOrder.back();
        _creationOrder.pop_back();
        auto it = _entries.find(key);
        if (it != _entries.end()) {
            // Move out first: a destructor may look up (already created) services.
            Holder doomed = std::move(it->second.instance);
            it->second.instance = Holder(nullptr, [](void *) {});
            doomed.reset();
        }
    }
}

void ServiceLocator::reset()
{
    // Instances go while the entries still exist, so their destructors can still look up other
    // services.
    destroyInstances();
    _entries.clear();
    _registrationOrder.clear();
}

std::vector<QString> ServiceLocator::creationOrder() const
{
    std::vector<QString> names;
    for (const auto &key : _creationOrder)
        names.push_back(_entries.at(key).name);
    return names;
}

std::vector<QString> ServiceLocator::registrationOrder() const
{
    std::vector<QString> names;
    for (const auto &key : _registrationOrder)
        names.push_back(_entries.at(key).name);
    return names;
}

} // namespace core
