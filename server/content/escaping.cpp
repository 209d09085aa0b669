#include "content/escaping.h"

namespace zavrek::server::html {

QString escape(const QString& text)
{
    QString out;
    // The extra room covers a few escapes, each of which grows one character into four to six.
    // Text with many escapes just reallocates.
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString jsString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Markup characters are escaped so "</script>" or "<!--" in a value
            // cannot end the script element.
            if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == '\'' || u == 0x2028 ||
                u == 0x2029)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    // This closes the quote the literal opened with, so empty text gives a pair of quotes.
    out += u'"';
    return out;
}

} // namespace zavrek::server::html
