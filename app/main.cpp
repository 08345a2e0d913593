#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[]) {
    // Until the main window exists the program only reports its version.
    QTextStream(stdout) << RURU_PRODUCT << " " << RURU_VERSION << Qt::endl;
    return 0;
}
