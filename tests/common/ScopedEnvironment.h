#pragma once
// Sets or clears one environment variable for the life of a test, then puts it back.
#include <QByteArray>
#include <QtGlobal>

class ScopedEnvironment {
public:
    // `value` nullptr clears the variable.
    ScopedEnvironment(const char* name, const QByteArray* value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        Set(value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const QByteArray* value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};
