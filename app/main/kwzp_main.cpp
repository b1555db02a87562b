// The client's entry: the launch line is the first argument. The application object lives for the
// whole run; its start-up connects, checks the version and creates the game window, and the UI
// thread's message loop runs until the window closes.
#include <sys/stat.h>

#include <string>

#include "app/kwzp_app.h"
#include "platform/msgloop.h"

int main(int argc, char** argv)
{
    ::umask(077);   // whatever the client writes is its user's alone
    static CKwzpApp theApp;
    const std::string launchLine = argc > 1 ? argv[1] : "";
    plat::EnsureMessageQueue();
    int exitCode = 1;
    if (theApp.InitInstance(launchLine)) exitCode = plat::RunMessageLoop();
    theApp.ExitInstance();
    return exitCode;
}
