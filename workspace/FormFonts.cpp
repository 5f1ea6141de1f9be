#include "FormFonts.h"

namespace {

// Fonts that carry the simplified-Chinese glyphs, most like 宋体 first.
const QStringList& ChineseStandIns()
{
    static const QStringList families{QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};
    return families;
}

QFont FontOf(QStringList families, int pixelHeight)
{
    QFont font;
    font.setFamilies(families);
    // A pixel size keeps the height independent of screen resolution; it must be above zero, as Qt
    // ignores other values.
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace

QStringList SongTiFamilies()
{
    return QStringList{QStringLiteral("宋体")} + ChineseStandIns();
}

QFont SongTiFont(int pixelHeight)
{
    return FontOf(SongTiFamilies(), pixelHeight);
}

QFont SansSerifChineseFont(int pixelHeight)
{
    return FontOf(QStringList{QStringLiteral("MS Sans Serif")} + ChineseStandIns(), pixelHeight);
}
