// quenbypc: the store-side program of a delivery agency.

#include "app/program.h"

#include <QApplication>
#include <QFont>

int main(int argc, char **argv) {
    // The map's browser engine shares its graphics contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenbypc"));
    QApplication::setApplicationVersion(QStringLiteral(QUENBYPC_VERSION));
    QFont font(QStringLiteral("NanumGothic"));
    font.setPointSize(10);
    QApplication::setFont(font);
    return RunProgram(app);
}
