// TEvent: a method pointer — the object an event handler belongs to, plus the callable.
#pragma once

#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace TEventDetail {

// The identity of a bound method, so that two events naming the same method of the same
// object compare equal. A callable that is not a method gets a fresh identity, which its
// copies share.
struct MethodKey {
    const std::type_info* Type = nullptr;
    std::array<unsigned char, 32> Bytes{};

    template <typename M>
    static MethodKey Of(M method)
    {
        static_assert(sizeof(M) <= sizeof(Bytes), "method pointer too large");
        MethodKey key;
        key.Type = &typeid(M);
        std::memcpy(key.Bytes.data(), &method, sizeof(M));
        return key;
    }

    static MethodKey Fresh()
    {
        static std::atomic<std::uint64_t> counter{0};
        const std::uint64_t id = ++counter;
        MethodKey key;
        key.Type = &typeid(void);
        std::memcpy(key.Bytes.data(), &id, sizeof id);
        return key;
    }

    friend bool operator==(const MethodKey& a, const MethodKey& b)
    {
        if (a.Type == nullptr || b.Type == nullptr)
            return a.Type == b.Type;
        return *a.Type == *b.Type && a.Bytes == b.Bytes;
    }
};

// The address that stands for an object, the same through any of its base classes.
template <typename T>
const void* Identity(const T* object)
{
    if constexpr (std::is_polymorphic_v<T>)
        return object ? dynamic_cast<const void*>(object) : nullptr;
    else
        return static_cast<const void*>(object);
}

} // namespace TEventDetail

template <typename Signature>
class TEvent;

// An event handler: a target object and what to call. Copyable, comparable (same target and
// same method), clearable; calling an unassigned event does nothing and returns R{}.
template <typename R, typename... Args>
class TEvent<R(Args...)> {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}

    // A method of an object: TEvent(this, &TBaseListFrame::GridTitleClick).
    template <typename T, typename M>
        requires std::is_member_function_pointer_v<M>
    TEvent(T* target, M method)
        : FTarget(TEventDetail::Identity(target))
        , FCall([target, method](Args... args) -> R {
            return (target->*method)(std::forward<Args>(args)...);
        })
        , FMethod(TEventDetail::MethodKey::Of(method))
    {
    }

    // Any callable acting for a target object (a lambda in a test, a host callback).
    template <typename T, typename F>
        requires(!std::is_member_function_pointer_v<std::decay_t<F>>
                 && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    TEvent(T* target, F&& callable)
        : FTarget(TEventDetail::Identity(target))
        , FCall(std::forward<F>(callable))
        , FMethod(TEventDetail::MethodKey::Fresh())
    {
    }

    // A callable that belongs to no object.
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, TEvent> && !std::is_same_v<std::decay_t<F>, std::nullptr_t>
                 && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    TEvent(F&& callable)
        : FCall(std::forward<F>(callable))
        , FMethod(TEventDetail::MethodKey::Fresh())
    {
    }

    bool Assigned() const { return static_cast<bool>(FCall); }
    explicit operator bool() const { return Assigned(); }
    void Clear() { *this = TEvent(); }

    // The object the handler belongs to (nullptr for a free callable or an unassigned event).
    const void* Target() const { return FTarget; }

    // Whether the handler is assigned and belongs to the object.
    template <typename T>
    bool BelongsTo(const T* object) const
    {
        return Assigned() && object != nullptr && FTarget == TEventDetail::Identity(object);
    }

    // Whether this is the given method of the given object.
    template <typename T, typename M>
        requires std::is_member_function_pointer_v<M>
    bool Is(T* target, M method) const
    {
        return Assigned() && FTarget == TEventDetail::Identity(target)
            && FMethod == TEventDetail::MethodKey::Of(method);
    }

    R operator()(Args... args) const
    {
        if (!FCall) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return FCall(std::forward<Args>(args)...);
    }

    friend bool operator==(const TEvent& a, const TEvent& b)
    {
        return a.Assigned() == b.Assigned() && a.FTarget == b.FTarget && a.FMethod == b.FMethod;
    }

private:
    const void* FTarget = nullptr;
    std::function<R(Args...)> FCall;
    TEventDetail::MethodKey FMethod;
};

// The plain event: a handler called with its sender.
using TNotifyEvent = TEvent<void(QObject* Sender)>;
