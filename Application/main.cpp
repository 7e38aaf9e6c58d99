/*
 * Process entry point that passes argc and argv unchanged to runApplicationProcess.
 */
#include "Application/Shell/ApplicationMain.h"

int main(int argc, char** argv) {
    scrivloom::runApplicationProcess(argc, argv);
}
