#pragma once
// The model's texts are UTF-8 std::strings; Qt's widgets and painters take QString.

#include <QString>
#include <string>

namespace norlo {

inline QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace norlo
