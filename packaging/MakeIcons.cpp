// Renders the adapter picture as the program's icon at the given sizes:
//
//   dovrani-icons OUTPUT-DIR ICON-NAME SIZE...
//
// writes OUTPUT-DIR/SIZExSIZE/apps/ICON-NAME.png for each SIZE, the picture
// drawn afresh at that size (not scaled from a bitmap) and centred on a
// transparent square. Painting on an image needs no display and, with no
// text drawn, no application object.
#include "platform/Pictures.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

namespace {

QImage DeviceIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = qreal(size) / DevicePictureSize.width();
    painter.translate(0, (size - DevicePictureSize.height() * scale) / 2);
    painter.scale(scale, scale);
    PaintDevice(painter);
    return image;
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: dovrani-icons OUTPUT-DIR ICON-NAME SIZE...\n");
        return 2;
    }
    const QDir output(arguments[1]);
    const QString name = arguments[2];
    for (const QString& text : arguments.mid(3)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1) {
            std::fprintf(stderr, "dovrani-icons: not a size: %s\n", qPrintable(text));
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = output.filePath(folder + '/' + name + ".png");
        if (!output.mkpath(folder) || !DeviceIcon(size).save(file)) {
            std::fprintf(stderr, "dovrani-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
