// The fonts the workspace's form resources name, mapped onto the fonts installed here.
#pragma once

#include <QFont>
#include <QStringList>

// "宋体" first, then the other Chinese fonts that can stand in for it where it is missing.
QStringList SongTiFamilies();
// "宋体" at a pixel height (the form resources' height -12 is 12 pixels).
QFont SongTiFont(int pixelHeight);
// "MS Sans Serif" for Chinese text, with the same stand-ins.
QFont SansSerifChineseFont(int pixelHeight);
