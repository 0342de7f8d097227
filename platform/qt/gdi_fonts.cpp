// The installed fonts, for the font choices the suite offers.
#include <QFontDatabase>

#include "platform/qt/gdi_qt.h"

namespace win {

// Lists the font database's families, turning each into a UTF-8 name and flags telling whether it
// scales and which scripts it writes.
std::vector<FontFamily> EnumFontFamilies() {
    std::vector<FontFamily> families;
    // QFontDatabase needs a Qt GUI application to exist, so without one the list stays empty.
    if (!EnsureGuiApplication()) return families;
    for (const QString& family : QFontDatabase::families()) {
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        families.push_back({family.toStdString(), QFontDatabase::isScalable(family),
                            systems.contains(QFontDatabase::Latin),
                            systems.contains(QFontDatabase::SimplifiedChinese) ||
                                systems.contains(QFontDatabase::TraditionalChinese)});
    }
    return families;
}

}  // namespace win
