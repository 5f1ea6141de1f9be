#pragma once
// The host's ini files: reading and writing single integer and Boolean values, and where
// the host's ini files are.
//
// Reads answer whether a value was read; a missing, empty or unreadable file, a missing key
// or a value that is not of the asked type all answer false and leave the caller's value as
// it was. A write changes the one key's line (or adds the key, or its section) and keeps
// every other byte of the file as it was: other sections, keys, comments, blank lines and
// lines that are not ini entries. It replaces the file atomically (a temporary file in the
// same folder, then a rename). Section and key names are compared ignoring case; texts are
// UTF-8, so Chinese section names and values are stored as they read.
//
// Something in the file's place that is no regular file (a named pipe, a device, a folder)
// raises an Exception that names it, at once, for reads and writes alike.
#include "HostLibExport.h"

#include <QString>

// Reads an integer ("-1", "+3", " 12 "); true when the key holds one.
VQ_HOSTLIB_EXPORT bool ReadIniValue(const QString& fileName, const QString& section,
                                    const QString& key, int& value);
// Reads a Boolean: an integer (0 is false, any other true) or "true"/"false" (any case).
VQ_HOSTLIB_EXPORT bool ReadIniValue(const QString& fileName, const QString& section,
                                    const QString& key, bool& value);

// Writes an integer in decimal; true when the file was replaced. Refuses (false), leaving
// the file alone, a section or key name that would not read back as the same name: line
// breaks, blanks around a name, "]" in a section name, an empty key, "=" in a key, or a key
// beginning with ";" or "#" (a comment), "[" or a byte-order mark.
VQ_HOSTLIB_EXPORT bool WriteIniValue(const QString& fileName, const QString& section,
                                     const QString& key, int value);
// Writes a Boolean as "1" or "0".
VQ_HOSTLIB_EXPORT bool WriteIniValue(const QString& fileName, const QString& section,
                                     const QString& key, bool value);
// A text literal would silently become a Boolean.
bool WriteIniValue(const QString&, const QString&, const QString&, const char*) = delete;

// The host's ini file; by default the one named after the host executable (IniFilenameFor).
VQ_HOSTLIB_EXPORT QString IniFilename();
// Lets the host (or a test) name its ini file; an empty name restores the default.
VQ_HOSTLIB_EXPORT void SetIniFilename(const QString& fileName);

// The host executable's path; by default the running program's.
VQ_HOSTLIB_EXPORT QString HostExecutablePath();
// Replaces the host executable's path (for tests); an empty path restores the default.
VQ_HOSTLIB_EXPORT void SetHostExecutablePath(const QString& path);

// The ini file named after an executable: its suffix replaced by ".ini", or ".ini" appended
// when it has none ("/opt/vq/vqhost" → "/opt/vq/vqhost.ini", "vqhost.exe" → "vqhost.ini").
VQ_HOSTLIB_EXPORT QString IniFilenameFor(const QString& executablePath);
