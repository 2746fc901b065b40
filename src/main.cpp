// The program's entry: runs the application object through the kit.

#include "app/BwShowcraft3App.h"

int main() {
    return bw::BwShowcraft3App::runProgram();
}
