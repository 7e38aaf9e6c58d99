#include "Application/Shell/ApplicationMain.h"

int main(int argc, char** argv) {
    return scrivloom::applicationMain(argc, argv);
}
