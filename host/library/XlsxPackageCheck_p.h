#pragma once
// Not API: reading back a written workbook to make sure that every part of it is complete.
#include <QString>

// Checks the .xlsx (zip) file at PATH: its directory is readable, every part inflates to the
// size and checksum the directory gives, and every XML part ends with its root element's
// closing tag. The writing library does not notice when its own temporary storage runs out
// of room, and then packs cut-off parts into a file that looks whole; this is what finds it.
// Answers "" when the file is complete, else what is wrong with it.
QString CheckXlsxPackage(const QString& path);
