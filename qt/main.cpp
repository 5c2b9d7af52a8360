// The program's entry: the application object, the one window, the event loop. Files named
// on the command line ("Open with" in a file manager) are run as soon as the window shows.

#include <exception>

#include "application.h"
#include "unit1.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    try {
        Form1 = new TForm1();
        Form1->show();
        Form1->RunFiles(InputFilesFromArguments(argc, argv));
        const int status = application.exec();
        delete Form1;
        (void)status;
    } catch (...) {
        application.ShowException(std::current_exception());
    }
    return 0;
}
