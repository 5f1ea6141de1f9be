// A window message from the host to a module form, carried as a Qt event: the message
// number with its two parameters, as the host's message loop delivers them.
#pragma once

#include <QEvent>
#include <cstdint>

// The message through which the host chooses the workspace's account set.
inline constexpr std::uint32_t WM_SETACCOUNTSET = 0x400 + 570;   // 0x63A
// WParam of WM_SETACCOUNTSET: LParam is the id of the account set to choose.
inline constexpr std::intptr_t SetAccountSetSubFunction = 9999;

class THostMessageEvent : public QEvent {
public:
    // The Qt event type that carries host window messages.
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(QEvent::User + 0x63A); }

    THostMessageEvent(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam)
        : QEvent(EventType()), Msg(message), WParam(wParam), LParam(lParam)
    {
        setAccepted(false);
    }

    std::uint32_t Msg;
    std::intptr_t WParam;
    std::intptr_t LParam;
    // Set by the receiver that handled the message, so the host's default handling is skipped.
    bool Consumed = false;
};
