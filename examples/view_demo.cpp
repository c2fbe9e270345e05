// Host demo: prints the registered metamodel.
#include <cstdio>
int main() { std::puts("view demo"); return 0; }
