// Helpers of the window-class layer's tests.
#pragma once

#include "ScriptedMessageBoxes.h"

#include <QPixmap>
#include <QString>

#include <concepts>
#include <ostream>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace UiTest {

// Rows of case tables print as their names (test files bring it in with a using-declaration
// inside their own namespace, where argument-dependent lookup finds it).
template <typename Row>
    requires requires(const Row& row) {
        { row.Name } -> std::convertible_to<const char*>;
    }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.Name;
}

} // namespace UiTest

// Lets the event loop run until it has nothing left to do and waits once: the moment at
// which the application goes idle.
void RunUntilIdle();

// Whether every pixel of the picture is fully transparent.
bool IsBlank(const QPixmap& picture);

// Installs scripted message boxes for one test and puts the previous service back.
class ScriptedBoxesFixtureHelper {
public:
    ScriptedBoxesFixtureHelper()
        : FInstall(&Boxes)
    {
    }

    ScriptedMessageBoxes Boxes;

private:
    TScopedMessageBoxService FInstall;
};
