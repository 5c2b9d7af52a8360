// The program's entry: the application object, the one window, the event loop.

#include <exception>

#include "application.h"
#include "unit1.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    try {
        Form1 = new TForm1();
        Form1->show();
        const int status = application.exec();
        delete Form1;
        (void)status;
    } catch (...) {
        application.ShowException(std::current_exception());
    }
    return 0;
}
