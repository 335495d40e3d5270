// The installer's entry: the sandbox platform, the administrator check, then the wizard.
#include "setup/SetupMain.h"

int main(int argc, char** argv) { return SetupMain(argc, argv); }
