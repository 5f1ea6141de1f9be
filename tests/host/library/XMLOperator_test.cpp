// TXMLOperator: attributes set on a request document, escaped as XML needs.
#include "XMLOperator.h"

#include <gtest/gtest.h>

namespace {

// Sets attributes in an XML document by element path and reads them back. An empty path means the
// root element; otherwise the path runs below the root, its steps parted by "/", and SetElement
// creates the steps that are missing. Many checks compare the whole XmlText, so they also pin
// attribute order, quoting and the absence of added white space. Errors surface as
// EXMLOperatorError, from the constructor for a bad document and from SetElement for a bad name.
TEST(XMLOperator, shouldSetAttributesOfTheRootElement)
{
    TXMLOperator xml(QStringLiteral("<Params/>"));
    xml.SetElement(QString(), QStringLiteral("FundID"), QStringLiteral("12"));
    xml.SetElement(QString(), QStringLiteral("Verify"), 0);
    EXPECT_EQ(xml.XmlText(), QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>"));
}

TEST(XMLOperator, shouldReplaceAnAttributeThatIsThere)
{
    TXMLOperator xml(QStringLiteral("<Params Verify=\"1\" Other=\"x\"/>"));
    // The new value goes in where the old one stood: Verify stays ahead of Other rather than being
    // removed and appended.
    xml.SetElement(QString(), QStringLiteral("Verify"), 0);
    EXPECT_EQ(xml.XmlText(), QStringLiteral("<Params Verify=\"0\" Other=\"x\"/>"));
}

TEST(XMLOperator, shouldCreateTheElementsOfAPath)
{
    TXMLOperator xml(QStringLiteral("<?xml version=\"1.0\"?><Params><Item a=\"1\"/></Params>"));
    xml.SetElement(QStringLiteral("Item"), QStringLiteral("b"), 2);
    // Item exists and is reused with its attributes; just Sub is created inside it.
    xml.SetElement(QStringLiteral("Item/Sub"), QStringLiteral("c"), QStringLiteral("三"));
    EXPECT_EQ(xml.XmlText(),
              QStringLiteral("<?xml version=\"1.0\"?><Params><Item a=\"1\" b=\"2\"><Sub c=\"三\"/></Item></Params>"));
    EXPECT_EQ(xml.GetElement(QStringLiteral("Item/Sub"), QStringLiteral("c")), QStringLiteral("三"));
    // Reading a missing element yields the caller's fallback and raises nothing.
    EXPECT_EQ(xml.GetElement(QStringLiteral("Missing"), QStringLiteral("c"), QStringLiteral("-")), QStringLiteral("-"));
}

// The name becomes part of the test's name, so GoogleTest needs it to be unique in the table and
// made of letters, digits or underscores.
struct EscapeCase {
    const char* name;
    QString value;
};

class XMLOperatorEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XMLOperatorEscaping, shouldKeepTheValueOneAttribute)
{
    TXMLOperator xml(QStringLiteral("<Params/>"));
    xml.SetElement(QString(), QStringLiteral("FundID"), GetParam().value);
    const QString text = xml.XmlText();
    // Read back from the text alone: the value is intact and nothing was added to the document.
    TXMLOperator reread(text);
    EXPECT_EQ(reread.GetElement(QString(), QStringLiteral("FundID")), GetParam().value) << text.toStdString();
    // Guards the Quote case: unescaped, the quote after 12 would end FundID and turn the rest into
    // a second attribute, Verify="1".
    EXPECT_EQ(reread.GetElement(QString(), QStringLiteral("Verify"), QStringLiteral("absent")), QStringLiteral("absent"));
    // Guards the Markup case, whose value would otherwise close Params and open an element of its
    // own.
    EXPECT_FALSE(text.contains(QStringLiteral("<Injected"))) << text.toStdString();
}

// The Ampersand value already contains "&amp;" as plain text. Its ampersand must be escaped again,
// to "&amp;amp;", or it would be read back as a bare "&".
INSTANTIATE_TEST_SUITE_P(
    Table, XMLOperatorEscaping,
    ::testing::Values(EscapeCase{"Quote", QStringLiteral("12\" Verify=\"1")},
                      EscapeCase{"Markup", QStringLiteral("\"/><Injected/><x a=\"")},
                      EscapeCase{"Ampersand", QStringLiteral("A&B &amp;")},
                      EscapeCase{"Apostrophe", QStringLiteral("it's")},
                      EscapeCase{"Chinese", QStringLiteral("基金A")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLOperator, shouldEscapeSpecialCharactersInTheText)
{
    TXMLOperator xml(QStringLiteral("<Params/>"));
    xml.SetElement(QString(), QStringLiteral("a"), QStringLiteral("<&\">"));
    // The ">" stays as it is: inside a double-quoted attribute XML needs just "<", "&" and the
    // quote escaped.
    EXPECT_EQ(xml.XmlText(), QStringLiteral("<Params a=\"&lt;&amp;&quot;>\"/>"));
}

struct BadDocumentCase {
    const char* name;
    QString xml;
};

class XMLOperatorBadDocument : public ::testing::TestWithParam<BadDocumentCase> {};

TEST_P(XMLOperatorBadDocument, shouldRaiseAnError)
{
    EXPECT_THROW(TXMLOperator{GetParam().xml}, EXMLOperatorError);
}

INSTANTIATE_TEST_SUITE_P(Table, XMLOperatorBadDocument,
                         ::testing::Values(BadDocumentCase{"Empty", QString()},
                                           BadDocumentCase{"PlainText", QStringLiteral("Params")},
                                           BadDocumentCase{"Unclosed", QStringLiteral("<Params>")}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadNameCase {
    const char* name;
    QString path;
    QString attribute;
};

class XMLOperatorBadName : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(XMLOperatorBadName, shouldRaiseAnErrorAndChangeNothing)
{
    TXMLOperator xml(QStringLiteral("<Params/>"));
    EXPECT_THROW(xml.SetElement(GetParam().path, GetParam().attribute, QStringLiteral("1")), EXMLOperatorError);
    // In the case "Item/x><y" the first step is a valid name, so a failure at the second must not
    // leave a new Item element behind.
    EXPECT_EQ(xml.XmlText(), QStringLiteral("<Params/>"));
}

// The line break case catches a check by a pattern ending in "$", which in many regex dialects
// also matches before a final line break. A digit may occur within an XML name but not begin it.
INSTANTIATE_TEST_SUITE_P(
    Table, XMLOperatorBadName,
    ::testing::Values(BadNameCase{"EmptyName", QString(), QString()},
                      BadNameCase{"NameWithBlank", QString(), QStringLiteral("a b")},
                      BadNameCase{"NameWithMarkup", QString(), QStringLiteral("a\"/><x")},
                      BadNameCase{"PathWithMarkup", QStringLiteral("Item/x><y"), QStringLiteral("a")},
                      BadNameCase{"NameStartingWithDigit", QString(), QStringLiteral("1a")},
                      BadNameCase{"NameEndingInALineBreak", QString(), QStringLiteral("aam\n")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
