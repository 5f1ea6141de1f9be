// What the fuzz entry points share: stopping on a broken property, and the one application
// object the widget targets need. Holds no libFuzzer-only code: the replay test builds the
// same entry points with the normal compiler.
#pragma once

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Stops the run when a property does not hold: the message names it, and abort() makes
// libFuzzer keep the input and the replay test fail on it.
#define FUZZ_CHECK(condition, what)                                                             \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property broken: %s (%s)\n", __FILE__, __LINE__,       \
                         (what), #condition);                                                   \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace fuzz {

// Creates the headless application object once, unless the process already has one (the
// replay test's main makes its own).
inline void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vqfuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// Delivers what the widgets posted while an input ran (layout and paint requests, deferred
// deletions), as the event loop would between two user actions; without a loop they pile up.
inline void DeliverPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The bytes as UTF-8 text (invalid sequences become replacement characters).
inline QString Utf8Text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz
