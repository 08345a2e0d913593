// The ordinary program's answer: no simulator, whatever the environment says.
//
// The tool library carries this one, so every program and test that links the layers gets it.
// Only the demo program links DemoSimulator.cpp ahead of the libraries: it defines the same
// function, so the linker never takes this file out of the library there. The two files define
// exactly the same names; a name added to one alone fails the demo program's link.
#include "DemoSimulator.h"

namespace DemoSimulator {

const std::optional<Servers> &servers() {
    static const std::optional<Servers> none;
    return none;
}

} // namespace DemoSimulator
