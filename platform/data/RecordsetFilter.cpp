// Filter texts of record sets: comparisons of a field with a constant, joined by AND and OR.
#include "DataErrors.h"
#include "RecordsetView_p.h"

#include <cmath>

namespace {

enum class TokenKind { End, Name, Number, Text, Date, Operator, LParen, RParen, And, Or, Like, Null };

// The text comes without its quotes, hash signs or brackets, so only the kind tells a quoted 'and'
// from the keyword.
struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
};

// Cuts the filter text into tokens on demand, one per call of Next. It keeps a reference to the
// text, which must outlive it. At the end of the text Next returns End however often it is called.
class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : FText(text) {}

    Token Next()
    {
        while (FAt < FText.size() && FText[FAt].isSpace()) ++FAt;
        if (FAt >= FText.size()) return {TokenKind::End, {}};
        const QChar c = FText[FAt];
        if (c == u'(') return ++FAt, Token{TokenKind::LParen, QStringLiteral("(")};
        if (c == u')') return ++FAt, Token{TokenKind::RParen, QStringLiteral(")")};
        if (c == u'\'') return Quoted();
        if (c == u'#') return Delimited(u'#', TokenKind::Date);
        // A bracketed name does not pass through Word, so [Unit Price] may hold a blank and [and]
        // is a field, not the keyword.
        if (c == u'[') return Delimited(u']', TokenKind::Name);
        if (c == u'=' || c == u'<' || c == u'>') return Comparison();
        if (c.isDigit() || c == u'-' || c == u'+' || c == u'.') return NumberToken();
        if (c.isLetter() || c == u'_') return Word();
        throw Bad();
    }

    // Gives the position where reading stands, counted from 1. When the parser rejects a token,
    // that token has been read already and the position lies behind it.
    EDatabaseError Bad() const
    {
        return EDatabaseError(QStringLiteral("Invalid filter text '%1' at character %2").arg(FText).arg(FAt + 1));
    }

private:
    // Two quotes in a row stand for one inside the text: 'it''s' gives it's. A text that is never
    // closed throws.
    Token Quoted()
    {
        QString value;
        for (++FAt; FAt < FText.size(); ++FAt) {
            if (FText[FAt] == u'\'') {
                if (FAt + 1 < FText.size() && FText[FAt + 1] == u'\'') {
                    value += u'\'';
                    ++FAt;
                    continue;
                }
                ++FAt;
                return {TokenKind::Text, value};
            }
            value += FText[FAt];
        }
        throw Bad();
    }

    // Takes everything up to the next closing character. There is no escape for it, so a bracketed
    // name cannot contain "]".
    Token Delimited(QChar close, TokenKind kind)
    {
        const qsizetype end = FText.indexOf(close, FAt + 1);
        if (end < 0) throw Bad();
        Token t{kind, FText.mid(FAt + 1, end - FAt - 1)};
        FAt = end + 1;
        return t;
    }

    Token Comparison()
    {
        QString op(FText[FAt++]);
        // An "=" may follow any first character, but ">" only a "<". So "==" also becomes one
        // token, which the parser's operator table then turns away.
        if (FAt < FText.size() && (FText[FAt] == u'=' || (op == u"<" && FText[FAt] == u'>'))) op += FText[FAt++];
        return {TokenKind::Operator, op};
    }

    // Collects the characters a number may have without checking their order; for number columns
    // Parser::Test does that when it converts. A sign inside belongs to the number only right
    // after an exponent mark: "1e-5" is one token, while "1-5" gives "1" and "-5". Looking back
    // one character is possible because the first is consumed before the loop.
    Token NumberToken()
    {
        const qsizetype start = FAt++;
        while (FAt < FText.size() && (FText[FAt].isDigit() || FText[FAt] == u'.' || FText[FAt] == u'e' ||
                                      FText[FAt] == u'E' ||
                                      ((FText[FAt] == u'-' || FText[FAt] == u'+') &&
                                       (FText[FAt - 1] == u'e' || FText[FAt - 1] == u'E'))))
            ++FAt;
        return {TokenKind::Number, FText.mid(start, FAt - start)};
    }

    // Keywords are recognized in any case. A field named like one of them must be written in
    // brackets.
    Token Word()
    {
        const qsizetype start = FAt;
        while (FAt < FText.size() && (FText[FAt].isLetterOrNumber() || FText[FAt] == u'_')) ++FAt;
        const QString word = FText.mid(start, FAt - start);
        if (word.compare(u"AND", Qt::CaseInsensitive) == 0) return {TokenKind::And, word};
        if (word.compare(u"OR", Qt::CaseInsensitive) == 0) return {TokenKind::Or, word};
        if (word.compare(u"LIKE", Qt::CaseInsensitive) == 0) return {TokenKind::Like, word};
        if (word.compare(u"NULL", Qt::CaseInsensitive) == 0) return {TokenKind::Null, word};
        return {TokenKind::Name, word};
    }

    const QString& FText;
    qsizetype FAt = 0;
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

// Owns both sides and asks the right one only if the left has not settled the result. Longer
// chains are nested to the left by the parser.
class AndOr : public RowFilter {
public:
    AndOr(bool isAnd, std::unique_ptr<RowFilter> a, std::unique_ptr<RowFilter> b)
        : FAnd(isAnd), FA(std::move(a)), FB(std::move(b)) {}
    bool Matches(int32_t row) const override
    {
        return FAnd ? (FA->Matches(row) && FB->Matches(row)) : (FA->Matches(row) || FB->Matches(row));
    }

private:
    bool FAnd;
    std::unique_ptr<RowFilter> FA, FB;
};

// The only test a Null can pass. The value tests below return false for a Null row whatever the
// operator, so "f <> 5" leaves out rows where f is Null.
class NullTest : public RowFilter {
public:
    NullTest(const ColumnData& column, bool wantNull) : FColumn(column), FWantNull(wantNull) {}
    bool Matches(int32_t row) const override { return FColumn.IsNull(row) == FWantNull; }

private:
    // A reference into the store, as in the other tests: a filter must not outlive the store, nor
    // may the store's column vector be reallocated meanwhile.
    const ColumnData& FColumn;
    bool FWantNull;
};

// Turns a three-way result into the answer for one operator. Only the sign of c counts, so any
// comparison that returns negative, zero or positive will do.
bool Holds(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    case Op::Like: return c == 0;
    }
    return false;
}

template <typename T>
int Three(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

class NumberTest : public RowFilter {
public:
    NumberTest(const ColumnData& column, Op op, double value) : FColumn(column), FOp(op), FValue(value) {}
    bool Matches(int32_t row) const override
    {
        if (FColumn.IsNull(row)) return false;
        const size_t r = static_cast<size_t>(row);
        double v = 0;
        switch (FColumn.storage) {
        case Storage::Int32: v = FColumn.i32[r]; break;
        case Storage::Int64: v = static_cast<double>(FColumn.i64[r]); break;
        case Storage::Boolean: v = FColumn.u8[r]; break;
        // Double and DateTime both keep their values in f64. Text and Decimal do not get here, as
        // Parser::Test gives them tests of their own.
        default: v = FColumn.f64[r]; break;
        }
        return Holds(FOp, Three(v, FValue));
    }

private:
    const ColumnData& FColumn;
    Op FOp;
    double FValue;
};

// Compares as decimals, without a detour through double. The store holds bare mantissas, so the
// column's scale is added to each: 1050 at scale 2 is 10.50. The constant keeps the scale it was
// parsed with.
class DecimalTest : public RowFilter {
public:
    DecimalTest(const ColumnData& column, int scale, Op op, Bcd value)
        : FColumn(column), FScale(scale), FOp(op), FValue(value) {}
    bool Matches(int32_t row) const override
    {
        if (FColumn.IsNull(row)) return false;
        return Holds(FOp, Compare(Bcd(FColumn.dec[static_cast<size_t>(row)], FScale), FValue));
    }

private:
    const ColumnData& FColumn;
    int FScale;
    Op FOp;
    Bcd FValue;
};

// Compares text without regard to case, for every operator. For LIKE the constructor strips a
// wildcard from either end and remembers where it was: 'ab*' leaves "ab" with FStarts set, '*ab*'
// leaves "ab" with both flags and becomes a search anywhere in the text. A wildcard in the middle
// is an ordinary character.
class TextTest : public RowFilter {
public:
    TextTest(const ColumnData& column, Op op, QString value) : FColumn(column), FOp(op), FValue(std::move(value))
    {
        if (FOp == Op::Like) {
            auto wild = [](QChar c) { return c == u'*' || c == u'%'; };
            // The end is looked at first. A pattern of a single "*" is then empty with only
            // FStarts set, and every text that is not Null starts with it.
            FStarts = !FValue.isEmpty() && wild(FValue.back());
            if (FStarts) FValue.chop(1);
            FEnds = !FValue.isEmpty() && wild(FValue.front());
            if (FEnds) FValue.remove(0, 1);
        }
    }
    bool Matches(int32_t row) const override
    {
        if (FColumn.IsNull(row)) return false;
        const QStringView text = FColumn.TextAt(row);
        if (FOp != Op::Like) return Holds(FOp, text.compare(FValue, Qt::CaseInsensitive));
        if (FStarts && FEnds) return text.contains(FValue, Qt::CaseInsensitive);
        if (FStarts) return text.startsWith(FValue, Qt::CaseInsensitive);
        if (FEnds) return text.endsWith(FValue, Qt::CaseInsensitive);
        return text.compare(FValue, Qt::CaseInsensitive) == 0;
    }

private:
    const ColumnData& FColumn;
    Op FOp;
    QString FValue;
    bool FStarts = false;   // pattern ends with a wildcard: the text starts with it
    bool FEnds = false;     // pattern starts with a wildcard: the text ends with it
};

// Recursive descent with one token of look-ahead. Expression joins Terms by OR and Term joins
// Factors by AND, so AND binds tighter: "a=1 OR b=2 AND c=3" means a=1 OR (b=2 AND c=3). Every
// method starts with its first token in FToken and leaves there the first token that is not its
// own.
class Parser {
public:
    Parser(const RowStore& store, const QString& text) : FStore(store), FTokens(text) { Advance(); }

    std::unique_ptr<RowFilter> Parse()
    {
        auto result = Expression();
        // Whatever follows a complete expression is an error, such as a second comparison without
        // AND or an unmatched closing parenthesis.
        if (FToken.kind != TokenKind::End) throw FTokens.Bad();
        return result;
    }

private:
    void Advance() { FToken = FTokens.Next(); }

    std::unique_ptr<RowFilter> Expression()
    {
        auto left = Term();
        while (FToken.kind == TokenKind::Or) {
            Advance();
            // std::move only passes a reference here; left is really emptied inside make_unique,
            // after Term has returned. The order in which the arguments are evaluated therefore
            // does not matter.
            left = std::make_unique<AndOr>(false, std::move(left), Term());
        }
        return left;
    }

    std::unique_ptr<RowFilter> Term()
    {
        auto left = Factor();
        while (FToken.kind == TokenKind::And) {
            Advance();
            left = std::make_unique<AndOr>(true, std::move(left), Factor());
        }
        return left;
    }

    std::unique_ptr<RowFilter> Factor()
    {
        if (FToken.kind == TokenKind::LParen) {
            Advance();
            auto inner = Expression();
            if (FToken.kind != TokenKind::RParen) throw FTokens.Bad();
            Advance();
            return inner;
        }
        return Comparison();
    }

    std::unique_ptr<RowFilter> Comparison()
    {
        // An empty filter text ends here too, because its first token is End.
        if (FToken.kind != TokenKind::Name) throw FTokens.Bad();
        // Brackets may enclose blanks around the name, as in "[ Price ]".
        const QString name = FToken.text.trimmed();
        const int column = FStore.FindColumn(name);
        if (column < 0) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        Advance();
        Op op;
        if (FToken.kind == TokenKind::Like) {
            op = Op::Like;
        } else if (FToken.kind == TokenKind::Operator) {
            static const QHash<QString, Op> ops{{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                                {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
            if (!ops.contains(FToken.text)) throw FTokens.Bad();
            op = ops.value(FToken.text);
        } else {
            throw FTokens.Bad();
        }
        Advance();
        Token value = FToken;
        // Unquoted true and false arrive as names. As Text they take the same way as 'true' and
        // 'false' in quotes; any other name is rejected, so two fields cannot be compared.
        if (value.kind == TokenKind::Name &&
            (value.text.compare(u"true", Qt::CaseInsensitive) == 0 || value.text.compare(u"false", Qt::CaseInsensitive) == 0))
            value.kind = TokenKind::Text;
        if (value.kind != TokenKind::Number && value.kind != TokenKind::Text && value.kind != TokenKind::Date &&
            value.kind != TokenKind::Null)
            throw FTokens.Bad();
        Advance();
        return Test(column, op, value);
    }

    std::unique_ptr<RowFilter> Test(int column, Op op, const Token& value)
    {
        const ColumnData& data = FStore.columns[static_cast<size_t>(column)];
        const ColumnSchema& schema = FStore.schema[static_cast<size_t>(column)];
        // "= NULL" and "<> NULL" ask whether a value is there, for columns of every storage. An
        // order or a pattern makes no sense for Null.
        if (value.kind == TokenKind::Null) {
            if (op != Op::Eq && op != Op::Ne) throw FTokens.Bad();
            return std::make_unique<NullTest>(data, op == Op::Eq);
        }
        // Any kind of constant is taken as text here, so 10 sorts before 9 in a text column.
        if (data.storage == Storage::Text) return std::make_unique<TextTest>(data, op, value.text);
        if (op == Op::Like) throw WrongType(schema.name);
        if (data.storage == Storage::Decimal) {
            const auto b = Bcd::Parse(value.text.trimmed());
            if (!b || value.kind == TokenKind::Date) throw WrongType(schema.name);
            return std::make_unique<DecimalTest>(data, schema.scale, op, *b);
        }
        double number = 0;
        // A day number can be given as a plain number; only quoted or #...# constants are read as
        // date text. The parser wants a "T" before the time, so a blank there is replaced first.
        if (data.storage == Storage::DateTime && value.kind != TokenKind::Number) {
            QByteArray latin = value.text.trimmed().toLatin1();
            latin.replace(' ', 'T');
            if (!ParseDateTimeText(std::string_view(latin.constData(), static_cast<size_t>(latin.size())), number))
                throw WrongType(schema.name);
        } else if (data.storage == Storage::Boolean && value.kind == TokenKind::Text) {
            // These are the values the u8 column holds. A number constant takes the last branch,
            // so "f = 1" works as well as "f = true".
            if (value.text.compare(u"true", Qt::CaseInsensitive) == 0) number = 1;
            else if (value.text.compare(u"false", Qt::CaseInsensitive) == 0) number = 0;
            else throw WrongType(schema.name);
        } else {
            if (value.kind == TokenKind::Date) throw WrongType(schema.name);
            bool ok = false;
            number = value.text.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(number)) throw WrongType(schema.name);
        }
        return std::make_unique<NumberTest>(data, op, number);
    }

    static EDatabaseError WrongType(const QString& field)
    {
        return EDatabaseError(QStringLiteral("Filter value does not match the type of field '%1'").arg(field));
    }

    const RowStore& FStore;
    Tokenizer FTokens;
    Token FToken;
};

}  // namespace

// The parser is a temporary. The filter it returns refers to the store's columns, but no longer to
// the filter text.
std::unique_ptr<RowFilter> ParseFilterText(const RowStore& store, const QString& filter)
{
    return Parser(store, filter).Parse();
}
