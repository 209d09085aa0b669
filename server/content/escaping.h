#pragma once

#include <QString>

namespace zavrek::server::html {

// Text for an HTML element or a quoted attribute.
QString escape(const QString& text);
// A double-quoted JavaScript string literal that is also safe inside <script>.
QString jsString(const QString& text);

} // namespace zavrek::server::html
