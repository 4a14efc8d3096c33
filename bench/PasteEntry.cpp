// A text entry that reports on standard output, at once, every text that arrives in it, then empties itself.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit entry;
    entry.setWindowTitle(QStringLiteral("varnok paste bench entry"));
    entry.resize(400, 40);
    QObject::connect(&entry, &QLineEdit::textChanged, [&](const QString& text) {
        if (text.isEmpty()) {
            return;
        }
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(0, &entry, &QLineEdit::clear);
    });
    entry.show();
    return app.exec();
}
