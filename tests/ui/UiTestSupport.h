// Helpers of the window-class layer's tests.
#pragma once

#include "ScriptedMessageBoxes.h"

#include <QPixmap>
#include <QString>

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
