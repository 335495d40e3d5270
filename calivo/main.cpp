// The program's entry: one instance per desktop session, the forms in their fixed order, then the
// message loop.
#include "calivo/Startup.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
