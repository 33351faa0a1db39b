#pragma once

#include "app_export.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace core {

// A lookup of a type nobody registered, or a creation that needs itself.
class APP_EXPORT LocatorStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Registering one type twice.
class APP_EXPORT LocatorArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

APP_EXPORT QString readableTypeName(const std::type_info &type);

// The one registry of services. Every registration is a lazy singleton: the
// creation routine runs on the first lookup, and the instance lives until the
// process ends. A creation routine that throws leaves the slot empty, so the
// next lookup tries again.
class APP_EXPORT ServiceLocator
{
public:
    static ServiceLocator &instance();

    template<typename T>
    void registerLazySingleton(std::function<T *()> create)
    {
        const std::type_index key(typeid(T));
        if (_entries.count(key))
            throw LocatorArgumentError(("Type " + readableTypeName(typeid(T)) + " is already registered inside the locator")
                                           .toStdString());
        Entry entry;
        entry.name = readableTypeName(typeid(T));
        entry.create = [create = std::move(create)]() -> Holder {
            T *object = create();
            return Holder(static_cast<void *>(object), [](void *p) { delete static_cast<T *>(p); });
        };
        _entries.emplace(key, std::move(entry));
        _registrationOrder.push_back(key);
    }

    template<typename T>
    bool isRegistered() const
    {
        return _entries.count(std::type_index(typeid(T))) > 0;
    }

    template<typename T>
    bool isCreated() const
    {
        auto it = _entries.find(std::type_index(typeid(T)));
        return it != _entries.end() && it->second.instance != nullptr;
    }

    template<typename T>
    T &get()
    {
        return *static_cast<T *>(lookup(std::type_index(typeid(T)), typeid(T)));
    }

    // Tests only: put a ready instance (owned by the locator) in place of a type's
    // registration, registering it when needed.
    template<typename T>
    void replace(T *object)
    {
        const std::type_index key(typeid(T));
        auto it = _entries.find(key);
        if (it == _entries.end()) {
            registerLazySingleton<T>([] () -> T * { throw LocatorStateError("replaced"); });
            it = _entries.find(key);
        }
        releaseInstance(key);
        it->second.instance = Holder(static_cast<void *>(object), [](void *p) { delete static_cast<T *>(p); });
        _creationOrder.push_back(key);
    }

    // Destroys the created instances, newest first. The host calls it before the
    // application object goes away; tests call `reset` to start empty.
    void destroyInstances();
    void reset();

    // Names of the types created so far, in creation order.
    std::vector<QString> creationOrder() const;
    // Names of the registered types, in registration order.
    std::vector<QString> registrationOrder() const;
    int registrationCount() const { return int(_registrationOrder.size()); }

private:
    using Holder = std::unique_ptr<void, void (*)(void *)>;
    struct Entry {
        QString name;
        std::function<Holder()> create;
        Holder instance{nullptr, [](void *) {}};
        bool creating = false;
    };

    void *lookup(const std::type_index &key, const std::type_info &type);
    void releaseInstance(const std::type_index &key);

    std::unordered_map<std::type_index, Entry> _entries;
    std::vector<std::type_index> _registrationOrder;
    std::vector<std::type_index> _creationOrder;
};

inline ServiceLocator &locator()
{
    return ServiceLocator::instance();
}

} // namespace core
