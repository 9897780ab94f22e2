#include "program_entry.h"

int main(int argc, char** argv) { return tessary::ProgramMain(std::vector<std::string>(argv + 1, argv + argc)); }
