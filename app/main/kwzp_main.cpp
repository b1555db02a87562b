// The client's entry: the launch line is the first argument. The application object lives for the
// whole run; its start-up connects, checks the version and creates the game window, and the UI
// thread's message loop runs until the window closes.
#include <sys/stat.h>

#include <string>

#include "app/core/kwzp_app.h"
#include "engine/widgets/scene_prompts.h"
#include "platform/msgloop.h"
#include "platform/shell.h"

int main(int argc, char** argv)
{
    ::umask(077);   // whatever the client writes is its user's alone
    plat::SetCommandLine(argc, argv);
    InstallScenePrompts();   // the scene objects' message boxes are widgets
    static CKwzpApp theApp;
    const auto& args = plat::CommandLineArgs();
    const std::string launchLine = args.empty() ? std::string() : args[0];
    plat::EnsureMessageQueue();
    int exitCode = 1;
    if (theApp.InitInstance(launchLine)) exitCode = plat::RunMessageLoop();
    theApp.ExitInstance();
    return exitCode;
}
