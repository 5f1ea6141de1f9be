#pragma once
// Internal to the host library, not API: an ini file's text as lines, read and changed one
// key at a time while every other byte of the file stays as it was.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class IniText {
public:
    static IniText Parse(const QByteArray& bytes);

    // The trimmed value of the first KEY of SECTION (names compared ignoring case).
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Replaces the value of that key in its line, or adds the key to the section, or adds
    // the section at the end of the file. False, changing nothing, when the section, key or
    // value would not read back as given.
    bool SetValue(const QString& section, const QString& key, const QString& value);

    QByteArray ToBytes() const;

private:
    struct Located {
        qsizetype keyLine = -1;         // line of the key, -1 when absent
        qsizetype sectionEnd = -1;      // line after which a new key of the section goes
    };
    Located Locate(const QString& section, const QString& key) const;
    QByteArray NewLine(const QByteArray& text) const;

    QByteArray bom;
    QList<QByteArray> lines;            // without '\n'; a '\r' of CR-LF files stays on the line
    bool crlf = false;
    bool endsWithNewline = true;
};
