// IModuleForm: the interface a module's workspace form offers its host, in slot order.
#pragma once

#include <QUuid>
#include <cstdint>

// The interface identity the host asks for.
inline constexpr QUuid IID_IModuleForm{0x49ABFB68, 0x728E, 0x467A, 0x95, 0xFF, 0xFA, 0x0C, 0x04, 0x2D, 0xD4, 0xB4};

// Result codes of QueryInterface.
inline constexpr std::int32_t S_OK_RESULT = 0;
inline constexpr std::int32_t E_NOINTERFACE_RESULT = static_cast<std::int32_t>(0x80004002u);

class IModuleForm {
public:
    // Slots 1-3: the interface's own bookkeeping. Reference counts never govern the form's
    // lifetime: the host frees the form.
    virtual std::int32_t QueryInterface(const QUuid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    // Slot 4: always 0.
    virtual std::int32_t QueryModule() = 0;
    // Slot 5: rebuilds the navigation tree and selects its first list node.
    virtual void ReloadModule() = 0;

protected:
    ~IModuleForm() = default;
};

#include <QObject>
// Lets the host ask a form for the interface with qobject_cast<IModuleForm*>(form).
#define IModuleForm_iid "{49ABFB68-728E-467A-95FF-FA0C042DD4B4}"
Q_DECLARE_INTERFACE(IModuleForm, IModuleForm_iid)
