/*
 * Passes the command line to RunTessary and returns its exit status.
 */
#include "start_up.h"

int main(int argc, char** argv) { return tessary::RunTessary(argc, argv); }
