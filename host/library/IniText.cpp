#include "IniText_p.h"

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

enum class LineKind { Blank, Comment, Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;   // section name or key
    QString value;  // key value
};

// QString::fromUtf8 drops a byte-order mark that opens the line, so such a line reads as if
// it had none.
ParsedLine ParseLine(const QByteArray& raw)
{
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty())
        return {LineKind::Blank, {}, {}};
    if (text.startsWith(u';') || text.startsWith(u'#'))
        return {LineKind::Comment, {}, {}};
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0)
            return {LineKind::Section, text.mid(1, close - 1).trimmed(), {}};
        return {LineKind::Other, {}, {}};
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals > 0)
        return {LineKind::Key, text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
    return {LineKind::Other, {}, {}};
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray SectionLine(const QString& section)
{
    return (u'[' + section + u']').toUtf8();
}

QByteArray KeyLine(const QString& key, const QString& value)
{
    return (key + u'=' + value).toUtf8();
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Whether the lines a write may add read back as the same section, key and value. The reader
// decides, so that a name it would take for a comment, a section, no entry at all or another
// name (blanks around it, a "]" or "=" inside, a leading ";", "#", "[" or byte-order mark) is
// never written.
bool ReadsBack(const QString& section, const QString& key, const QString& value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    const ParsedLine header = ParseLine(SectionLine(section));
    const ParsedLine entry = ParseLine(KeyLine(key, value));
    return header.kind == LineKind::Section && header.name == section && entry.kind == LineKind::Key
        && entry.name == key && entry.value == value;
}

// The line with its value replaced; the key, the spacing around "=" and a trailing '\r'
// stay as they were.
QByteArray WithValue(const QByteArray& raw, const QString& value)
{
    const bool hasCr = raw.endsWith('\r');
    const qsizetype equals = raw.indexOf('=');
    qsizetype valueStart = equals + 1;
    while (valueStart < raw.size() && (raw[valueStart] == ' ' || raw[valueStart] == '\t'))
        ++valueStart;
    QByteArray line = raw.left(valueStart) + value.toUtf8();
    if (hasCr)
        line += '\r';
    return line;
}

}  // namespace

IniText IniText::Parse(const QByteArray& bytes)
{
    IniText ini;
    QByteArray body = bytes;
    if (body.startsWith(utf8Bom)) {
        ini.bom = utf8Bom;
        body.remove(0, utf8Bom.size());
    }
    if (body.isEmpty())
        return ini;
    ini.lines = body.split('\n');
    ini.endsWithNewline = body.endsWith('\n');
    if (ini.endsWithNewline)
        ini.lines.removeLast();
    ini.crlf = !ini.lines.isEmpty() && ini.lines.first().endsWith('\r');
    return ini;
}

IniText::Located IniText::Locate(const QString& section, const QString& key) const
{
    Located found;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine line = ParseLine(lines[i]);
        if (line.kind == LineKind::Section) {
            inSection = SameName(line.name, section);
            if (inSection && found.sectionEnd < 0)
                found.sectionEnd = i;
            continue;
        }
        if (!inSection)
            continue;
        if (line.kind == LineKind::Key && SameName(line.name, key)) {
            found.keyLine = i;
            return found;
        }
        // New keys go after the section's last key, so that comments and blank lines that
        // introduce the next section stay in front of it.
        if (line.kind == LineKind::Key || line.kind == LineKind::Other)
            found.sectionEnd = i;
    }
    return found;
}

std::optional<QString> IniText::Value(const QString& section, const QString& key) const
{
    const Located found = Locate(section, key);
    if (found.keyLine < 0)
        return std::nullopt;
    return ParseLine(lines[found.keyLine]).value;
}

QByteArray IniText::NewLine(const QByteArray& text) const
{
    return crlf ? text + '\r' : text;
}

bool IniText::SetValue(const QString& section, const QString& key, const QString& value)
{
    if (!ReadsBack(section, key, value))
        return false;
    const Located found = Locate(section, key);
    if (found.keyLine >= 0) {
        lines[found.keyLine] = WithValue(lines[found.keyLine], value);
        return true;
    }
    const QByteArray keyLine = NewLine(KeyLine(key, value));
    if (found.sectionEnd >= 0) {
        lines.insert(found.sectionEnd + 1, keyLine);
        if (found.sectionEnd + 1 == lines.size() - 1)
            endsWithNewline = true;
        return true;
    }
    if (!lines.isEmpty() && ParseLine(lines.last()).kind != LineKind::Blank)
        lines.append(NewLine({}));
    lines.append(NewLine(SectionLine(section)));
    lines.append(keyLine);
    endsWithNewline = true;
    return true;
}

QByteArray IniText::ToBytes() const
{
    QByteArray out = bom;
    out += lines.join('\n');
    if (endsWithNewline && !lines.isEmpty())
        out += '\n';
    return out;
}
