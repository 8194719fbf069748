#include "ui_common/style_pixmaps.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>

namespace {

// A value's bytes in memory order, each as its low then its high hex digit: how QPixmap
// writes the numbers of its cache key.
template <typename T> QString KeyHex(T value) {
    static const char digits[] = "0123456789abcdef";
    QString out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out += QLatin1Char(digits[bytes[i] & 0xf]);
        out += QLatin1Char(digits[bytes[i] >> 4]);
    }
    return out;
}

// Reads a PNG file into the pixmap cache as QPixmap::load would have put it there.
void CachePng(const QString &file) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const QFileInfo info(file);
    const QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
                        KeyHex(static_cast<uint>(info.lastModified().toSecsSinceEpoch())) +
                        KeyHex(static_cast<quint64>(info.size())) + KeyHex(uint(0)); // an ordinary pixmap
    QPixmapCache::insert(key, QPixmap::fromImage(image));
}

} // namespace

void PreloadStylePixmaps() {
    CachePng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
}
