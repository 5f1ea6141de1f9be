// TBaseListFrame: finding grid columns by field name and configuring them from column specs
// ("Width=60;Title=修改人;align=left").
#include "Base_ListFrame.h"

#include "DelimitedText.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TScreen.h"

#include <QRegularExpression>
#include <limits>
#include <optional>

namespace {

// Only ASCII letters change case; Chinese and other letters stay as written.
QString UpperCaseAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

// A whole number in 32 bits: an optional sign and decimal digits.
std::optional<int> WholeNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "TRUE", "FALSE", or a number (0 is false, any other number true).
std::optional<bool> BooleanValue(const QString& text)
{
    if (text == u"TRUE")
        return true;
    if (text == u"FALSE")
        return false;
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)(E[+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble() != 0.0;
}

// A width given at 96 pixels per inch, scaled to the screen and truncated.
int ScaledWidth(int widthAt96)
{
    const qint64 scaled = qint64(widthAt96) * ScreenPixelsPerInch() / 96;
    return int(std::clamp<qint64>(scaled, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ApplyWidth(TColumnEh* column, const QString& value)
{
    column->SetWidth(ScaledWidth(WholeNumber(value).value_or(column->Width())));
}

void ApplyAlignment(TColumnEh* column, const QString& value)
{
    if (value.contains(u"LEFT"))
        column->SetAlignment(taLeftJustify);
    else if (value.contains(u"RIGHT"))
        column->SetAlignment(taRightJustify);
    else if (value.contains(u"CENTER"))
        column->SetAlignment(taCenter);
}

void ApplyIndex(TColumnEh* column, const QString& value)
{
    const int index = WholeNumber(value).value_or(-1);
    if (column->Collection() && index >= 0 && index < column->Collection()->Count())
        column->SetIndex(index);
}

// One entry of a spec: the key (already in capitals) and its non-empty value.
void ApplySetting(TColumnEh* column, const QString& key, const QString& value)
{
    if (key == u"WIDTH") {
        ApplyWidth(column, value);
    } else if (key == u"TITLE") {
        column->Title()->SetCaption(value);
    } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
        ApplyAlignment(column, value);
    } else if (key == u"WORDWRAP") {
        if (const auto on = BooleanValue(value))
            column->SetWordWrap(*on);
    } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
        if (const auto on = BooleanValue(value))
            column->SetCheckboxes(*on);
    } else if (key == u"AUTOWIDTH") {
        if (const auto on = BooleanValue(value))
            column->SetAutoFitColWidth(*on);
    } else if (key == u"INDEX") {
        ApplyIndex(column, value);
    }
}

} // namespace

TColumnEh* TBaseListFrame::ColumnByFieldName(const QString& FieldName, bool CreateIfMissing)
{
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        if (column->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    if (!CreateIfMissing)
        return nullptr;
    TColumnEh* column = columns->Add();
    column->SetFieldName(FieldName);
    column->Title()->SetAlignment(taCenter);
    return column;
}

void TBaseListFrame::ApplyColumnSpec(TColumnEh* Column, const QString& Spec)
{
    if (!Column || Spec.isEmpty())
        return;
    // Without any ";" the entries may be separated by commas; once there is one, commas are
    // ordinary characters of the values.
    const QChar separator = Spec.contains(u';') ? u';' : u',';
    for (const QString& entry : ReadDelimitedText(UpperCaseAscii(Spec), separator)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString value = TrimBlanks(entry.mid(equals + 1));
        if (value.isEmpty())
            continue;
        ApplySetting(Column, entry.left(equals), value);
    }
}
