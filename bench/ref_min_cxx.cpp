// Reference for memory: a C++ program that links the same standard library
// and uses it, so that the library is loaded and initialised.
#include <iostream>
#include <string>

int main() {
    std::string s = "R";
    std::cout << s << std::flush;
    return 0;
}
